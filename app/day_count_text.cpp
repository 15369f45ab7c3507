/*
 * Reads the count in a single forward pass over unsigned bytes, since the ctype calls do not
 * accept a negative char.
 */
#include "day_count_text.h"

#include <cctype>
#include <limits>

std::optional<std::int32_t> ReadDayCount(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p) != 0) {
    ++p;
  }
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') {
    ++p;
  }
  if (std::isdigit(*p) == 0) {
    return std::nullopt;
  }
  // Accumulate past the 32-bit limits without overflow, then saturate.
  constexpr std::int64_t kCap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; std::isdigit(*p) != 0; ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    // The cap is 2147483648, the magnitude of the lowest 32-bit value, so "-2147483648" comes out
    // exact. Holding there keeps the next multiplication by ten far inside 64 bits.
    if (magnitude > kCap) {
      magnitude = kCap;
    }
  }
  if (*p != '\0') {
    return std::nullopt;
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}
