#include "platform/ansi_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace kelpday {
namespace {

// The CP437 bytes of a row, trailing blanks removed.
std::string row_text(const AnsiScreen& s, int row) {
  std::string t;
  for (int c = 0; c < kAnsiColumns; ++c) t += static_cast<char>(s.at(row, c).ch);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

TEST(AnsiScreen, InterpretsTheSequencesIntoCells) {
  struct Case {
    const char* what;
    std::string bytes;
    int row, col;       // the cell looked at
    const char* text;   // its row's text from col on, trailing blanks removed
    std::uint8_t attr;  // the cell's attribute
  };
  const Case cases[] = {
      {"plain text, light grey on black", "Hello", 0, 0, "Hello", 0x07},
      {"bold yellow is bright yellow", "\x1B[1;33mA", 0, 0, "A", 0x0E},
      {"red on blue: the PC numbers swap red and blue", "\x1B[31;44mR", 0, 0, "R", 0x14},
      {"blink white on red", "\x1B[5;37;41mB", 0, 0, "B", 0xC7},
      {"bright blue (94)", "\x1B[94mX", 0, 0, "X", 0x09},
      {"reverse video", "\x1B[7mV", 0, 0, "V", 0x70},
      {"reset after colour", "\x1B[32mG\x1B[0mN", 0, 1, "N", 0x07},
      {"CP437 box drawing", "\xC9\xCD\xBB", 0, 0, "\xC9\xCD\xBB", 0x07},
      {"a control byte is the PC's glyph", "\x01", 0, 0, "\x01", 0x07},
      {"cursor position", "\x1B[3;10HZ", 2, 9, "Z", 0x07},
      {"HVP", "\x1B[2;2fQ", 1, 1, "Q", 0x07},
      {"cursor back overwrites", "AB\x1B[2DC", 0, 0, "CB", 0x07},
      {"cursor down and right", "A\x1B[2B\x1B[3CD", 2, 4, "D", 0x07},
      {"save and restore the cursor", "\x1B[sAB\x1B[uC", 0, 0, "CB", 0x07},
      {"erase in line", "ABCD\x1B[2D\x1B[K", 0, 0, "AB", 0x07},
      {"erase the screen", "ABCD\x1B[2J\x1B[HE", 0, 0, "E", 0x07},
      {"CR LF", "one\r\ntwo", 1, 0, "two", 0x07},
      {"a bare LF starts a new line", "one\ntwo", 1, 0, "two", 0x07},
      {"a title sequence shows as text", "\x1B]0;t\x07", 0, 0, "^[]0;t^G", 0x07},
      {"a query shows as text", "\x1B[6n", 0, 0, "^[[6n", 0x07},
      {"the right edge wraps", std::string(80, 'x') + "y", 1, 0, "y", 0x07},
  };
  for (const Case& c : cases) {
    const AnsiScreen s = render_ansi(c.bytes);
    EXPECT_EQ(row_text(s, c.row).substr(static_cast<std::size_t>(c.col)), c.text) << c.what;
    EXPECT_EQ(s.at(c.row, c.col).attr, c.attr) << c.what;
  }
}

TEST(AnsiScreen, GrowsToHoldALongFile) {
  std::string bytes;
  for (int i = 0; i < 60; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  const AnsiScreen s = render_ansi(bytes);
  EXPECT_GE(s.rows, 61);
  EXPECT_EQ(s.used_rows, 60);
  EXPECT_EQ(row_text(s, 59), "line 59");
  EXPECT_EQ(render_ansi("short").rows, kAnsiRows);
}

// Every cell a file changes is read back, down to the last row and after
// a scroll, however little text the file has.
TEST(AnsiScreen, ReadsEveryCellTheFileChanged) {
  const AnsiScreen blue = render_ansi("\x1B[44m\x1B[2J");
  EXPECT_EQ(blue.at(24, 79).attr, 0x17);
  EXPECT_EQ(blue.at(0, 0).attr, 0x17);
  const AnsiScreen corner = render_ansi("\x1B[25;80H\x1B[31mZ");
  EXPECT_EQ(corner.at(24, 79).ch, 'Z');
  EXPECT_EQ(corner.at(24, 79).attr, 0x04);

  std::string scrolled;
  for (int i = 0; i < kMaxAnsiRows + 3; ++i) scrolled += "row " + std::to_string(i) + "\n";
  const AnsiScreen s = render_ansi(scrolled + "\x1B[1;1Htop");
  EXPECT_EQ(s.rows, kMaxAnsiRows);
  EXPECT_EQ(row_text(s, 0), "top 4");
  EXPECT_EQ(row_text(s, kMaxAnsiRows - 2), "row " + std::to_string(kMaxAnsiRows + 2));
}

}  // namespace
}  // namespace kelpday
