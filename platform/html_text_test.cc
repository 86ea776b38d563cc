#include "platform/html_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kelpday {
namespace {

TEST(HtmlText, EscapesWhatHtmlWouldReadAsMarkup) {
  struct Case {
    const char* what;
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"plain ASCII stays", "WELCOME.CLR", "WELCOME.CLR"},
      {"ampersand", "R&D", "R&amp;D"},
      {"an element", "<script>x</script>", "&lt;script&gt;x&lt;/script&gt;"},
      {"a double quote ends no attribute", "a\"b", "a&quot;b"},
      {"nor does a single quote", "it's", "it&#39;s"},
      {"a reference is not taken as one", "&amp;", "&amp;amp;"},
      {"CP437 box drawing as Unicode", "\xC9\xCD\xBB", "\u2554\u2550\u2557"},
      {"a CP437 letter", "caf\x82", "caf\u00e9"},
      {"a control byte is its glyph",
       "a\x01"
       "b",
       "a\u263a"
       "b"},
      {"ESC is no control either", "\x1B[31m", "\u2190[31m"},
      {"a line end is its glyph", "a\r\n", "a\u266a\u25d9"},
      {"DEL", "\x7F", "\u2302"},
      {"NUL is a blank", std::string("a\0b", 3), "a b"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(html_text(c.in), c.out) << c.what;
}

TEST(HtmlText, EveryByteComesOutWithoutMarkupOrControls) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string out = html_text(all);
  for (const char c : out) {
    const auto u = static_cast<unsigned char>(c);
    EXPECT_TRUE(u >= 0x80 || (u >= 0x20 && u < 0x7F)) << static_cast<int>(u);
    EXPECT_TRUE(c != '<' && c != '>' && c != '"' && c != '\'') << c;
  }
  // Each & begins one of the references made.
  for (std::size_t at = out.find('&'); at != std::string::npos; at = out.find('&', at + 1)) {
    const std::string ref = out.substr(at, out.find(';', at) - at + 1);
    EXPECT_TRUE(ref == "&amp;" || ref == "&lt;" || ref == "&gt;" || ref == "&quot;" ||
                ref == "&#39;")
        << ref;
  }
}

}  // namespace
}  // namespace kelpday
