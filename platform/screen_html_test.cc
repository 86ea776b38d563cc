#include "platform/screen_html.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kelpday {
namespace {

std::string html_of(std::string_view bytes) {
  std::string out;
  append_screen_html(out, render_ansi(bytes));
  return out;
}

// The first line of the <pre>.
std::string first_row(const std::string& html) {
  const std::string open = "<pre class=\"screen\">";
  const std::size_t at = html.find(open) + open.size();
  return html.substr(at, html.find('\n', at) - at);
}

TEST(ScreenHtml, RunsOfOneAttributeAreSpansOfItsColours) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* row;  // the first row as HTML
  };
  const Case cases[] = {
      {"light grey on black needs no span", "Hello", "Hello"},
      {"bright yellow on blue", "\x1B[1;33;44mHi", "<span class=\"fe b1\">Hi</span>"},
      {"red is PC colour 4", "\x1B[31mR", "<span class=\"f4\">R</span>"},
      {"blink", "\x1B[5;37;41mB", "<span class=\"f7 b4 k\">B</span>"},
      {"a run ends where the attribute changes", "\x1B[32mgg\x1B[0m-\x1B[1;32mG",
       "<span class=\"f2\">gg</span>-<span class=\"fa\">G</span>"},
      {"box drawing as Unicode", "\xC9\xCD\xBB", "\u2554\u2550\u2557"},
      {"markup in the file is text", "<b>&amp;</b>", "&lt;b&gt;&amp;amp;&lt;/b&gt;"},
      {"blanks in a colour are kept", "\x1B[44m  \x1B[0m", "<span class=\"f7 b1\">  </span>"},
      {"a sequence not passed shows as text", "\x1B]0;t\x07", "^[]0;t^G"},
  };
  for (const Case& c : cases) EXPECT_EQ(first_row(html_of(c.bytes)), c.row) << c.what;
}

TEST(ScreenHtml, HasAScreensRowsAtLeastAndEveryRowWritten) {
  const auto rows = [](const std::string& html) {
    return std::count(html.begin(), html.end(), '\n');  // one per row, the last ends the </pre>
  };
  EXPECT_EQ(rows(html_of("")), 25);
  EXPECT_EQ(rows(html_of("\x1B[25;1HX")), 25);
  std::string long_file;
  for (int i = 0; i < 40; ++i) long_file += "line\r\n";
  long_file += "last";
  EXPECT_EQ(rows(html_of(long_file)), 41);
  const std::string html = html_of(long_file);
  EXPECT_NE(html.find("\nlast</pre>\n"), std::string::npos);
}

TEST(ScreenHtml, StyleHasTheSixteenColoursAndBlink) {
  const std::string& style = screen_style();
  for (int c = 0; c < 16; ++c) {
    const std::string rule = std::string(".screen .f") + "0123456789abcdef"[c] +
                             "{color:" + std::string(pc_colour_css(c)) + "}";
    EXPECT_NE(style.find(rule), std::string::npos) << rule;
  }
  EXPECT_EQ(pc_colour_css(4), "#AA0000");
  EXPECT_EQ(pc_colour_css(14), "#FFFF55");
  EXPECT_NE(style.find(".screen .b1{background:#0000AA}"), std::string::npos);
  EXPECT_NE(style.find(".screen .k{animation:blink"), std::string::npos);
  EXPECT_NE(style.find("DejaVu Sans Mono"), std::string::npos);
}

}  // namespace
}  // namespace kelpday
