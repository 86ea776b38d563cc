#include "platform/sgr_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kelpday {
namespace {

// The first cell where two screens differ, or "" when they are the same.
std::string difference(const AnsiScreen& a, const AnsiScreen& b) {
  if (a.rows != b.rows) return "rows " + std::to_string(a.rows) + " / " + std::to_string(b.rows);
  if (a.used_rows != b.used_rows) {
    return "used rows " + std::to_string(a.used_rows) + " / " + std::to_string(b.used_rows);
  }
  for (int r = 0; r < a.rows; ++r) {
    for (int c = 0; c < kAnsiColumns; ++c) {
      if (a.at(r, c).ch != b.at(r, c).ch || a.at(r, c).attr != b.at(r, c).attr) {
        return "cell " + std::to_string(r) + "," + std::to_string(c) + ": " +
               std::to_string(a.at(r, c).ch) + "/" + std::to_string(a.at(r, c).attr) + " vs " +
               std::to_string(b.at(r, c).ch) + "/" + std::to_string(b.at(r, c).attr);
      }
    }
  }
  return "";
}

std::string all_bytes_but_controls() {
  std::string s;
  for (int b = 0; b < 256; ++b) {
    if (b != '\r' && b != '\n' && b != '\t' && b != '\b' && b != 0x07 && b != 0x0C && b != 0x1B) {
      s += static_cast<char>(b);
    }
  }
  return s;
}

TEST(SgrScreen, LaysOutTextAndColoursAsTheEmulatorDoes) {
  struct Case {
    const char* what;
    std::string bytes;
    bool laid_out;  // without the emulator
  };
  const std::string full_row(80, 'x');
  const Case cases[] = {
      {"plain text", "Hello, world", true},
      {"every byte that shows as one glyph", all_bytes_but_controls(), true},
      {"CR LF and a bare LF", "one\r\ntwo\nthree\rTHR", true},
      {"bold yellow on blue", "\x1B[1;33;44mA", true},
      {"reset forms", "\x1B[31mR\x1B[0mN\x1B[32mG\x1B[mN", true},
      {"bright colours and their backgrounds", "\x1B[94mX\x1B[103mY\x1B[39;49mZ", true},
      {"bold, blink, reverse on and off", "\x1B[1;5;7mA\x1B[22mB\x1B[25mC\x1B[27mD", true},
      {"leading zeros", "\x1B[0031mR", true},
      {"a row filled to the edge, then CR LF", full_row + "\r\nnext", true},
      {"a row filled to the edge, then text wraps", full_row + "yz", true},
      {"a row filled to the edge, then CR and text", full_row + "\rab", true},
      {"colour held across the wrap", "\x1B[41m" + full_row + full_row + "q", true},
      {"blank lines with a background", "\x1B[44m\r\n\r\n  \r\n", true},
      {"the screen's last row filled", std::string(24, '\n') + full_row, true},
      {"a wrap past the last row scrolls", std::string(24, '\n') + full_row + "z", false},
      {"cursor position", "\x1B[3;10HZ", false},
      {"cursor forward", "A\x1B[5CB\x1B[CC\x1B[0CD", true},
      {"cursor forward held at the last column", "A\x1B[200CB", true},
      {"cursor forward from the edge: no wrap", full_row + "\x1B[1Cz", true},
      {"cursor forward with colour across it", "\x1B[44mA\x1B[3C\x1B[0mB", true},
      {"cursor forward with two parameters", "A\x1B[1;5CB", false},
      {"cursor back", "AB\x1B[1DC", false},
      {"erase the screen", "\x1B[44m\x1B[2J", false},
      {"save the cursor", "\x1B[sA", false},
      {"ESC 7", std::string(1, '\x1B') + "7A", false},
      {"TAB", "a\tb", false},
      {"BS", "ab\bc", false},
      {"BEL shows as two characters", "a\x07", false},
      {"a sequence shown as text", "\x1B]0;t\x07", false},
      {"an empty parameter among others", "\x1B[;1mA", false},
      {"a 256-colour foreground", "\x1B[38;5;196mA", false},
      {"underline", "\x1B[4mA", false},
      {"an unfinished sequence", "A\x1B[3", false},
  };
  for (const Case& c : cases) {
    AnsiScreen s;
    ASSERT_EQ(lay_out_sgr_screen(c.bytes, s), c.laid_out) << c.what;
    if (c.laid_out) {
      EXPECT_EQ(difference(s, render_ansi_emulated(c.bytes)), "") << c.what;
    }
    EXPECT_EQ(difference(render_ansi(c.bytes), render_ansi_emulated(c.bytes)), "") << c.what;
  }
}

TEST(SgrScreen, GivesTheCellsOfTheText) {
  AnsiScreen s;
  ASSERT_TRUE(lay_out_sgr_screen("\x1B[1;33;44m\xC9\xCD\x1B[0m!\r\n\x1B[5;31mx", s));
  EXPECT_EQ(s.at(0, 0).ch, 0xC9);
  EXPECT_EQ(s.at(0, 0).attr, 0x1E);
  EXPECT_EQ(s.at(0, 1).ch, 0xCD);
  EXPECT_EQ(s.at(0, 2).ch, '!');
  EXPECT_EQ(s.at(0, 2).attr, 0x07);
  EXPECT_EQ(s.at(1, 0).ch, 'x');
  EXPECT_EQ(s.at(1, 0).attr, 0x84);
  EXPECT_EQ(s.used_rows, 2);
  EXPECT_EQ(s.rows, kAnsiRows);
}

// Files of text, colours and cursor-forward steps in many mixtures, with
// lines of every length about the right edge: each laid out alike with and
// without the emulator.
TEST(SgrScreen, AgreesWithTheEmulatorOnVariedFiles) {
  std::mt19937 rng(437);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* parameters[] = {"0", "1", "22", "5", "25", "7", "27", "39", "49", "00"};
  int laid_out = 0;
  for (int file = 0; file < 300; ++file) {
    std::string bytes;
    const int pieces = 1 + pick(60);
    for (int p = 0; p < pieces; ++p) {
      switch (pick(7)) {
        case 0: {
          bytes += "\x1B[";
          for (int n = 1 + pick(4); n > 0; --n) {
            const int kind = pick(5);
            bytes += kind == 0   ? parameters[pick(10)]
                     : kind == 1 ? std::to_string(30 + pick(8))
                     : kind == 2 ? std::to_string(40 + pick(8))
                     : kind == 3 ? std::to_string(90 + pick(8))
                                 : std::to_string(100 + pick(8));
            if (n > 1) bytes += ';';
          }
          bytes += 'm';
          break;
        }
        case 1:
          bytes += pick(3) == 0 ? "\n" : pick(2) == 0 ? "\r" : "\r\n";
          break;
        case 2:
          bytes += std::string(static_cast<std::size_t>(75 + pick(12)), 'w');
          break;
        case 3:
          bytes += "\x1B[" + (pick(4) == 0 ? std::string() : std::to_string(pick(90))) + "C";
          break;
        default:
          for (int n = pick(30); n > 0; --n) {
            const char c = static_cast<char>(pick(256));
            if (c != '\t' && c != '\b' && c != 0x07 && c != 0x0C && c != 0x1B) bytes += c;
          }
      }
    }
    AnsiScreen s;
    if (!lay_out_sgr_screen(bytes, s)) continue;
    ++laid_out;
    ASSERT_EQ(difference(s, render_ansi_emulated(bytes)), "") << "file " << file;
  }
  EXPECT_GE(laid_out, 250);  // few are left to the emulator: a scroll
}

}  // namespace
}  // namespace kelpday
