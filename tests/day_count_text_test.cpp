/*
 * Tests the reading of a day count from text: leading white space and one sign may come before the
 * digits, nothing may follow them, and a number beyond 32 bits becomes the nearest limit instead
 * of being refused.
 */
#include "app/day_count_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ReadDayCount, TakesOnlyAWholeDecimalNumber) {
  const struct {
    const char* text;
    // No value means that the text is no number, which keeps "" apart from "0". The lowest count
    // is written -2147483647 - 1 because 2147483648 does not fit a 32-bit int.
    std::optional<std::int32_t> count;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {" 42", 42},
      {"\t\n42", 42},
      {"+5", 5},
      {"-0", 0},
      {"-1", -1},
      {"00042", 42},
      {"2932896", 2932896},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-99999999999", -2147483647 - 1},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"abc", std::nullopt},
      {"42xyz", std::nullopt},
      {"0x10", std::nullopt},
      {"5 days", std::nullopt},
      {"42 ", std::nullopt},
      {"+-5", std::nullopt},
      {"\xB2", std::nullopt},  // a superscript two in Latin-1 is no digit
  };
  for (const auto& [text, count] : cases) {
    EXPECT_EQ(count, ReadDayCount(text)) << '"' << text << '"';
  }
}

TEST(ReadDayCount, SaturatesAVeryLongNumber) {
  // So many digits overflow every built-in integer type, so the limit must hold while the digits
  // are being read.
  const std::string digits(100000, '9');
  EXPECT_EQ(2147483647, ReadDayCount(digits.c_str()));
}

}  // namespace
