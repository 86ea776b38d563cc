#include "platform/screen_html.h"

#include <algorithm>
#include <array>

#include "platform/hex_digits.h"
#include "platform/html_text.h"

namespace kelpday {
namespace {

constexpr std::array<std::string_view, 16> kColours = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

constexpr std::uint8_t kPlain = 0x07;  // light grey on black, the <pre>'s own

// The opening tag of a run of cells in `attr`: foreground class f0-ff,
// background b0-b7 (none for black), k for blink.
void open_span(std::string& out, std::uint8_t attr) {
  out += "<span class=\"f";
  out += hex_digit(attr, HexCase::lower);
  if ((attr >> 4 & 7) != 0) {
    out += " b";
    out += hex_digit(attr >> 4 & 7, HexCase::lower);
  }
  if ((attr & 0x80) != 0) out += " k";
  out += "\">";
}

}  // namespace

std::string_view pc_colour_css(int colour) { return kColours[static_cast<std::size_t>(colour & 15)]; }

const std::string& screen_style() {
  static const std::string style = [] {
    std::string s =
        ".screen{display:block;box-sizing:content-box;width:80ch;margin:0;padding:0;"
        "background:#000000;color:#AAAAAA;"
        "font-family:\"DejaVu Sans Mono\",\"Noto Sans Mono\",\"Liberation Mono\","
        "\"Cascadia Mono\",Consolas,\"Lucida Console\",monospace;"
        "font-size:16px;line-height:1.2;font-variant-ligatures:none;"
        "white-space:pre;overflow:hidden}\n"
        ".screen span{display:inline-block;height:1.2em;vertical-align:top}\n";
    const auto rule = [&s](char kind, const char* property, int c) {
      s += ".screen .";
      s += kind;
      s += hex_digit(static_cast<unsigned>(c), HexCase::lower);
      s += '{';
      s += property;
      s += kColours[static_cast<std::size_t>(c)];
      s += '}';
    };
    for (int c = 0; c < 16; ++c) rule('f', "color:", c);
    s += '\n';
    for (int c = 1; c < 8; ++c) rule('b', "background:", c);
    s += "\n.screen .k{animation:blink 1s step-end infinite}\n"
         "@keyframes blink{50%{color:transparent}}\n"
         "@media (prefers-reduced-motion:reduce){.screen .k{animation:none}}\n";
    return s;
  }();
  return style;
}

void append_screen_html(std::string& out, const AnsiScreen& screen) {
  out += "<pre class=\"screen\">";
  const int rows = std::min(screen.rows, std::max(screen.used_rows, kAnsiRows));
  for (int r = 0; r < rows; ++r) {
    if (r > 0) out += '\n';
    // Blanks at the end of a row in the <pre>'s own colours need no text.
    int end = kAnsiColumns;
    while (end > 0 && screen.at(r, end - 1).attr == kPlain && screen.at(r, end - 1).ch == ' ') --end;
    int attr = kPlain;
    for (int c = 0; c < end; ++c) {
      const AnsiCell& cell = screen.at(r, c);
      if (cell.attr != attr) {
        if (attr != kPlain) out += "</span>";
        if (cell.attr != kPlain) open_span(out, cell.attr);
        attr = cell.attr;
      }
      append_html_char(out, cell.ch);
    }
    if (attr != kPlain) out += "</span>";
  }
  out += "</pre>\n";
}

}  // namespace kelpday
