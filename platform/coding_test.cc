/*
 * Checks that the 16- and 32-bit put and get helpers keep the low byte first, and that field_text
 * cuts a fixed-size char array at its first NUL.
 */
#include "platform/coding.h"

#include <gtest/gtest.h>

namespace kelpday {
namespace {

TEST(Coding, U16IsLittleEndian) {
  std::uint8_t b[2] = {};
  put_u16le(b, 0x0201);
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[1], 0x02);
  EXPECT_EQ(get_u16le(b), 0x0201);
  // Bytes above 0x7f would show a sign extension: 0xff + (0xfe << 8) must give 0xfeff.
  const std::uint8_t high[2] = {0xff, 0xfe};
  EXPECT_EQ(get_u16le(high), 0xfeff);
}

TEST(Coding, U32IsLittleEndian) {
  std::uint8_t b[4] = {};
  put_u32le(b, 0x04030201);
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[1], 0x02);
  EXPECT_EQ(b[2], 0x03);
  EXPECT_EQ(b[3], 0x04);
  EXPECT_EQ(get_u32le(b), 0x04030201u);
  const std::uint8_t high[4] = {0xff, 0xff, 0xff, 0xff};
  EXPECT_EQ(get_u32le(high), 0xffffffffu);
}

TEST(Coding, FieldTextStopsAtTheNul) {
  std::array<char, 4> field = {'A', 'B', '\0', 'C'};
  EXPECT_EQ(field_text(field), "AB");
  field = {'\0', 'X', 'Y', 'Z'};
  EXPECT_EQ(field_text(field), "");
  field = {'W', 'X', 'Y', 'Z'};  // no NUL: the whole field
  EXPECT_EQ(field_text(field), "WXYZ");
}

}  // namespace
}  // namespace kelpday
