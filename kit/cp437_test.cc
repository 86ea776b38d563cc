#include "kit/cp437.h"

#include <gtest/gtest.h>

namespace kelpday::kit {
namespace {

TEST(Cp437, KnownGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t cp;
  } cases[] = {
      {0x41, U'A'},      {0x01, U'\u263A'}, {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0xB0, U'\u2591'},
      {0xB2, U'\u2593'}, {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xC4, U'\u2500'}, {0xCD, U'\u2550'},
      {0xDA, U'\u250C'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xD9, U'\u2518'}, {0xD6, U'\u2553'},
      {0xB7, U'\u2556'}, {0xD3, U'\u2559'}, {0xBD, U'\u255C'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
      {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'}, {0x00, U' '},
  };
  for (const Case& c : cases) EXPECT_EQ(cp437_to_unicode(c.byte), c.cp) << "byte " << int(c.byte);
}

TEST(Cp437, EveryByteButZeroComesBack) {
  for (int b = 1; b < 256; ++b) {
    auto back = unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
  EXPECT_FALSE(unicode_to_cp437(U'\u20AC').has_value());  // the euro sign is not in CP437
}

TEST(Cp437, Utf8BothWays) {
  struct Case {
    char32_t cp;
    std::string utf8;
  } cases[] = {
      {U'A', "A"},
      {U'\u00C7', "\xC3\x87"},
      {U'\u2500', "\xE2\x94\x80"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_utf8(out, c.cp);
    EXPECT_EQ(out, c.utf8) << "code point " << std::hex << static_cast<unsigned>(c.cp);
  }
  EXPECT_EQ(utf8_to_cp437("\n\xE2\x94\x8C\xE2\x94\x80x\xC3\x87"), "\n\xDA\xC4x\x80");
  // Not in CP437, cut short, a stray continuation byte.
  EXPECT_EQ(utf8_to_cp437("\xE2\x82\xAC"), "?");
  EXPECT_EQ(utf8_to_cp437("a\xE2\x94"), "a??");
  EXPECT_EQ(utf8_to_cp437("\x80"
                          "b"),
            "?b");
}

TEST(Cp437, AsciiFallbackIsPrintable) {
  for (int b = 0; b < 256; ++b) {
    char c = cp437_to_ascii(static_cast<std::uint8_t>(b));
    // Holds for all 256 bytes, so a fallback screen cannot send control codes to the terminal.
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << b;
  }
  EXPECT_EQ(cp437_to_ascii(0xC4), '-');
  EXPECT_EQ(cp437_to_ascii(0xBA), '|');
  EXPECT_EQ(cp437_to_ascii(0xDA), '+');
  EXPECT_EQ(cp437_to_ascii(0x82), 'e');
}

TEST(Cp437, LineCharactersHaveAcsLetters) {
  EXPECT_EQ(cp437_acs_letter(0xDA), 'l');
  // Double lines get the same letter as single ones.
  EXPECT_EQ(cp437_acs_letter(0xC9), 'l');
  EXPECT_EQ(cp437_acs_letter(0xC4), 'q');
  EXPECT_EQ(cp437_acs_letter(0xBA), 'x');
  EXPECT_EQ(cp437_acs_letter(0xB2), 'a');
  // An ordinary letter has no line-drawing form, so the answer is the zero byte.
  EXPECT_EQ(cp437_acs_letter('A'), 0);
}

}  // namespace
}  // namespace kelpday::kit
