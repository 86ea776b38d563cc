#include "common/base_name.h"

#include <gtest/gtest.h>

namespace kelpday {
namespace {

TEST(BaseName, AcceptsPlainNames) {
  // Bytes from 0x80 up, as in the last name, are legal.
  for (const char* name : {"WELCOME", "A", "NEWS_1", "X-MAS", "\x80\x81"}) {
    EXPECT_TRUE(is_safe_base_name(name)) << name;
  }
}

TEST(BaseName, RefusesNamesThatLeaveTheirDirectoryOrFormOtherNames) {
  struct Case {
    std::string_view name;
    const char* reason;
  };
  // The leftmost offending byte sets the reason: "..\\..\\S" reports its dot, not its backslash.
  // The NUL case passes length 3, else the view would end at "A", an accepted name.
  const Case cases[] = {
      {"", "the name is empty"},
      {"../../V", "the name holds a dot"},
      {"..", "the name holds a dot"},
      {"..\\..\\S", "the name holds a dot"},
      {"A/B", "the name holds a directory separator"},
      {"A\\B", "the name holds a directory separator"},
      {"C:X", "the name holds a drive colon"},
      {"WEL.C0", "the name holds a dot"},
      {std::string_view("A\0B", 3), "the name holds a control character"},
      {"A\tB", "the name holds a control character"},
      {"A\x7f", "the name holds a control character"},
  };
  for (const Case& c : cases) {
    const auto reason = unsafe_base_name_reason(c.name);
    ASSERT_TRUE(reason.has_value()) << c.name;
    EXPECT_EQ(*reason, c.reason) << c.name;
  }
}

// A typed name is also of the DOS form, without blanks.
TEST(BaseName, TypedNamesAreOfTheDosForm) {
  struct Case {
    std::string_view name;
    const char* reason;  // nullptr: a name
  };
  const Case cases[] = {
      {"WELCOME", nullptr},
      {"ABCDEFGH", nullptr},
      {"ABCDEFGHI", "the name is longer than 8 characters"},
      {"A B", "the name holds a blank"},
      {"WELCOME ", "the name holds a blank"},
      {"\x80\x81", "the name holds a character outside ASCII"},
      {"A.B", "the name holds a dot"},
      {"", "the name is empty"},
  };
  for (const Case& c : cases) {
    const auto reason = typed_base_name_reason(c.name);
    EXPECT_EQ(reason.value_or("(a name)"), c.reason ? c.reason : "(a name)") << c.name;
  }
}

}  // namespace
}  // namespace kelpday
