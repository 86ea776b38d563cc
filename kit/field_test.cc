#include "kit/field.h"

#include <gtest/gtest.h>

namespace kelpday::kit {
namespace {

TEST(Field, MaskCharacters) {
  // Looping over a std::string leaves out the closing zero that a loop over the literal would
  // include.
  for (char c : std::string("*?;,=+<>|/[]\"")) EXPECT_FALSE(mask_accepts('F', c)) << c;
  for (char c : std::string("AZaz09 .-_:\\~!")) EXPECT_TRUE(mask_accepts('F', c)) << c;
  // A path takes the slash as well, and refuses the rest as a name does.
  for (char c : std::string("AZaz09 .-_:\\~!/")) EXPECT_TRUE(mask_accepts('P', c)) << c;
  for (char c : std::string("*?;,=+<>|[]\"\x7f\t")) EXPECT_FALSE(mask_accepts('P', c)) << c;
  for (char c = '0'; c <= '9'; ++c) EXPECT_TRUE(mask_accepts('#', c));
  for (char c : std::string(" a-")) EXPECT_FALSE(mask_accepts('#', c)) << c;
  for (char c : std::string("YNyn")) EXPECT_TRUE(mask_accepts('Y', c)) << c;
  // Only the lower-case y in this list is accepted.
  for (char c : std::string(" ABy1")) EXPECT_EQ(mask_accepts('Y', c), c == 'y') << c;
  EXPECT_FALSE(mask_accepts('F', '\x7f'));
  EXPECT_FALSE(mask_accepts('F', '\t'));
}

TEST(Field, BlankMayBeTypedAnywhere) {
  // '#' and 'Y' refuse a blank in mask_accepts, so this relies on can_type's own exception for it.
  for (char m : std::string("F#Y")) EXPECT_TRUE(can_type(m, ' ')) << m;
  EXPECT_FALSE(can_type('#', 'a'));
  EXPECT_FALSE(can_type('F', '\x1b'));
}

TEST(Field, Conversions) {
  EXPECT_EQ(convert_typed(Conversion::kUpper, 'y'), 'Y');
  EXPECT_EQ(convert_typed(Conversion::kUpper, '-'), '-');
  EXPECT_EQ(convert_typed(Conversion::kNone, 'y'), 'y');
  // Numeric conversion leaves letters alone; refusing them is the mask's task.
  EXPECT_EQ(convert_typed(Conversion::kNumeric, 'y'), 'y');
}

TEST(Field, NumericAlignment) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  ", " 0"},   {"5 ", " 5"},   {"50", "50"},   {"05", " 5"},   {"00", " 0"}, {"0 ", " 0"},
      {"1 2", " 12"}, {"007", "  7"}, {"100", "100"}, {" 1 ", "  1"}, {"7", "7"},   {" ", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(numeric_align(c.in), c.out) << "'" << c.in << "'";
}

TEST(Field, CheckOnLeaving) {
  struct Case {
    std::string text, mask;
    Conversion conv;
    int bad;
  } cases[] = {
      {"  ", "##", Conversion::kNone, -1},  // all blank passes
      {"5 ", "##", Conversion::kNone, 1},   // the blank fails '#'
      {"05", "##", Conversion::kNone, -1},
      {" 5", "##", Conversion::kNumeric, -1},  // blanks pass in numeric fields
      {"AB D    ", "FFFFFFFF", Conversion::kUpper, -1},
      {"AB*", "FFF", Conversion::kNone, 2},  // a text given by the caller
      {"x", "Y", Conversion::kNone, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(check_text(c.text, c.mask, c.conv), c.bad) << "'" << c.text << "' " << c.mask;
}

// A longer text loses its right end.
TEST(Field, FitWidth) {
  EXPECT_EQ(fit_width("14", 2), "14");
  EXPECT_EQ(fit_width("abc", 5), "abc  ");
  EXPECT_EQ(fit_width("1000", 3), "100");
}

}  // namespace
}  // namespace kelpday::kit
