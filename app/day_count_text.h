#pragma once

#include <cstdint>
#include <optional>

// Reads a whole decimal number: optional leading white space, an optional
// sign, one or more digits and nothing after them. Values beyond 32 bits
// saturate; any other text is no count.
[[nodiscard]] std::optional<std::int32_t> ReadDayCount(const char* text);
