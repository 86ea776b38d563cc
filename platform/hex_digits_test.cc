#include "platform/hex_digits.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace kelpday {
namespace {

TEST(HexDigits, ValuesOfEitherCaseAndNothingElse) {
  const std::string digits = "0123456789abcdef";
  for (int v = 0; v < 16; ++v) {
    EXPECT_EQ(hex_value(digits[static_cast<std::size_t>(v)]), v);
    EXPECT_EQ(hex_value(hex_digit(static_cast<unsigned>(v), HexCase::upper)), v);
    EXPECT_EQ(hex_digit(static_cast<unsigned>(v), HexCase::lower),
              digits[static_cast<std::size_t>(v)]);
  }
  for (const char c : {'g', 'G', 'x', ' ', '/', ':', '@', '`', '\0', '\xff'}) {
    EXPECT_EQ(hex_value(c), -1) << static_cast<int>(c);
  }
}

TEST(HexDigits, BytesWrittenAndReadBack) {
  const std::array<std::uint8_t, 4> bytes = {0x00, 0x0F, 0xA5, 0xFF};
  std::string upper = "=";
  append_hex(upper, bytes, HexCase::upper);
  EXPECT_EQ(upper, "=000FA5FF");
  std::string lower;
  append_hex(lower, std::string_view("\x01\xfe\\", 3), HexCase::lower);
  EXPECT_EQ(lower, "01fe5c");
  EXPECT_EQ(bytes_from_hex("000FA5FF"), std::string("\x00\x0f\xa5\xff", 4));
  EXPECT_EQ(bytes_from_hex("01fe5c"), "\x01\xfe\\");
  EXPECT_EQ(bytes_from_hex(""), "");
}

TEST(HexDigits, ReadingRefusesWhatWasNotWritten) {
  for (const char* bad : {"0", "abc", "0g", "g0", " 0", "0x12"}) {
    EXPECT_EQ(bytes_from_hex(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace kelpday
