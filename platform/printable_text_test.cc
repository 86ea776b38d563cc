#include "platform/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kelpday {
namespace {

TEST(PrintableText, OnlyPrintableAsciiStays) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"NEWS.BBS ~ {x}", "NEWS.BBS ~ {x}"},
      {std::string("a\0b", 3), "a?b"},
      {"\x1b[2J\r\n\t", "?[2J???"},
      {"\x1f \x7e\x7f", "? ~?"},
      {"caf\xc3\xa9", "caf??"},
      {"\x80\xff", "??"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printable(c.text), c.shown);
    std::string out = "> ";
    append_printable(out, c.text);
    EXPECT_EQ(out, "> " + c.shown);
  }
  EXPECT_EQ(printable_char(0x41), 'A');
  EXPECT_EQ(printable_char(0x19), '?');
}

}  // namespace
}  // namespace kelpday
