#include "platform/screen_html.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/hex_digits.h"
#include "platform/html_text.h"

namespace kelpday {
namespace {

constexpr std::array<std::string_view, 16> kColours = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

constexpr std::uint8_t kPlain = 0x07;  // light grey on black, the <pre>'s own

// A short piece of HTML kept in place: a cell's text (at most 6 bytes, as
// "&quot;"), a span's tag (at most 22). Pieces are copied whole, a fixed
// size the compiler copies in a few moves, and only `size` bytes kept.
struct Piece {
  static constexpr std::size_t kCopied = 24;
  static constexpr std::size_t kCharCopied = 8;  // of a cell's text
  char bytes[kCopied] = {};
  std::uint8_t size = 0;

  void add(std::string_view text) {
    std::memcpy(bytes + size, text.data(), text.size());
    size = static_cast<std::uint8_t>(size + text.size());
  }
};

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

// The pieces of every byte's text and every attribute's tag, made once.
struct Pieces {
  std::array<Piece, 256> chars, spans;
  Piece close;

  Pieces() {
    close.add("</span>");
    for (int b = 0; b < 256; ++b) {
      std::string text, tag;
      append_html_char(text, static_cast<unsigned char>(b));
      open_span(tag, static_cast<std::uint8_t>(b));
      chars[static_cast<std::size_t>(b)].add(text);
      spans[static_cast<std::size_t>(b)].add(tag);
    }
  }
};

const Pieces& pieces() {
  static const Pieces p;
  return p;
}

}  // namespace

std::string_view pc_colour_css(int colour) {
  return kColours[static_cast<std::size_t>(colour & 15)];
}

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
  const Pieces& p = pieces();
  out += "<pre class=\"screen\">";
  const int rows = std::min(screen.rows, std::max(screen.used_rows, kAnsiRows));
  // A row is made in place, then appended whole: at most a tag, a cell's
  // text and a closing tag for each cell.
  char line[1 + kAnsiColumns * 3 * Piece::kCopied];
  for (int r = 0; r < rows; ++r) {
    char* at = line;
    const auto put = [&at](const Piece& piece) {
      std::memcpy(at, piece.bytes, Piece::kCopied);
      at += piece.size;
    };
    const auto put_char = [&at](const Piece& piece) {
      std::memcpy(at, piece.bytes, Piece::kCharCopied);
      at += piece.size;
    };
    if (r > 0) *at++ = '\n';
    // Blanks at the end of a row in the <pre>'s own colours need no text.
    int end = kAnsiColumns;
    while (end > 0 && screen.at(r, end - 1).attr == kPlain && screen.at(r, end - 1).ch == ' ')
      --end;
    int attr = kPlain;
    for (int c = 0; c < end; ++c) {
      const AnsiCell& cell = screen.at(r, c);
      if (cell.attr != attr) {
        if (attr != kPlain) put(p.close);
        if (cell.attr != kPlain) put(p.spans[cell.attr]);
        attr = cell.attr;
      }
      put_char(p.chars[cell.ch]);
    }
    if (attr != kPlain) put(p.close);
    out.append(line, static_cast<std::size_t>(at - line));
  }
  out += "</pre>\n";
}

}  // namespace kelpday
