// The terminal filter: a table of byte sequences and what reaches the
// terminal in a UTF-8 locale and in another, the same in any split into
// pieces, and on random bytes no control but those that pass.
#include "platform/terminal_filter.h"

#include <gtest/gtest.h>

#include <random>

namespace kelpday {
namespace {

struct Case {
  const char* what;
  std::string in;
  std::string utf8;   // what a UTF-8 terminal gets
  std::string other;  // what a terminal in another locale gets
};

std::string bytes(const char* text, std::size_t n) { return std::string(text, n); }

const Case kCases[] = {
    {"text and line ends", "Hi\tthere\r\n", "Hi\tthere\r\n", "Hi\tthere\r\n"},
    {"colour", "\x1B[1;33mY\x1B[0m\x1B[m", "\x1B[1;33mY\x1B[0m\x1B[m", "\x1B[1;33mY\x1B[0m\x1B[m"},
    {"cursor moves of ANSI art", "\x1B[2A\x1B[B\x1B[10C\x1B[3D\x1B[5;1H\x1B[1;1f\x1B[2J\x1B[K",
     "\x1B[2A\x1B[B\x1B[10C\x1B[3D\x1B[5;1H\x1B[1;1f\x1B[2J\x1B[K",
     "\x1B[2A\x1B[B\x1B[10C\x1B[3D\x1B[5;1H\x1B[1;1f\x1B[2J\x1B[K"},
    {"save and restore the cursor",
     "\x1B[s\x1B[u\x1B"
     "7\x1B"
     "8",
     "\x1B[s\x1B[u\x1B"
     "7\x1B"
     "8",
     "\x1B[s\x1B[u\x1B"
     "7\x1B"
     "8"},
    {"a parameter to save is another sequence", "\x1B[1s", "^[[1s", "^[[1s"},
    {"cursor position query", "\x1B[6n", "^[[6n", "^[[6n"},
    {"device attributes query", "\x1B[c\x1B[>c", "^[[c^[[>c", "^[[c^[[>c"},
    {"window title", "\x1B]0;owned\x07", "^[]0;owned^G", "^[]0;owned^G"},
    {"clipboard write, ended by ST", "\x1B]52;c;ZXZpbA==\x1B\\", "^[]52;c;ZXZpbA==^[\\",
     "^[]52;c;ZXZpbA==^[\\"},
    {"DECRQSS", "\x1BP$qm\x1B\\", "^[P$qm^[\\", "^[P$qm^[\\"},
    {"alternate screen", "\x1B[?1049h", "^[[?1049h", "^[[?1049h"},
    {"an intermediate byte", "\x1B[0 q", "^[[0 q", "^[[0 q"},
    {"a sequence cut by a control byte", "\x1B[1\x07m", "^[[1^Gm", "^[[1^Gm"},
    {"a sequence cut by another", "\x1B[1\x1B[0m", "^[[1\x1B[0m", "^[[1\x1B[0m"},
    {"ESC ESC", "\x1B\x1B[m", "^[\x1B[m", "^[\x1B[m"},
    {"reset",
     "\x1B"
     "c",
     "^[c", "^[c"},
    {
        "an escape at the end",
        "A\x1B",
        "A^[",
        "A^[",
    },
    {"a sequence open at the end", "A\x1B[12;", "A^[[12;", "A^[[12;"},
    {"a sequence as long as may pass", "\x1B[" + std::string(29, '1') + "m",
     "\x1B[" + std::string(29, '1') + "m", "\x1B[" + std::string(29, '1') + "m"},
    {"a sequence too long", "\x1B[" + std::string(30, '1') + "m",
     "^[[" + std::string(30, '1') + "m", "^[[" + std::string(30, '1') + "m"},
    {"BEL, FF, BS, DEL", "\x07\x0C\x08\x7F", "^G^L\x08⌂", "^G^L\x08^?"},
    {"other C0 bytes", bytes("\x00\x01\x1A\x1F", 4), " ☺→▼", "^@^A^Z^_"},
    {"8-bit C1 controls",
     "\x9B"
     "6n\x9D"
     "0;t\x9C\x90",
     "¢6n¥0;t£É", "<9B>6n<9D>0;t<9C><90>"},
    {"UTF-8 of a C1 control",
     "\xC2\x9B"
     "6n",
     "┬¢6n", "\xC2<9B>6n"},
    {"CP437 art", "\xC9\xCD\xBB\xB0\xFF", "╔═╗░\u00A0", "\xC9\xCD\xBB\xB0\xFF"},
};

TEST(TerminalFilter, TableOfSequences) {
  for (const Case& c : kCases) {
    EXPECT_EQ(filter_for_terminal(c.in, true), c.utf8) << c.what;
    EXPECT_EQ(filter_for_terminal(c.in, false), c.other) << c.what;
  }
}

// The file comes in blocks: a sequence split anywhere, or fed a byte at a
// time, comes out as it does whole.
TEST(TerminalFilter, PiecesComeOutAsTheWhole) {
  for (const Case& c : kCases) {
    for (const bool utf8 : {true, false}) {
      const std::string& whole = utf8 ? c.utf8 : c.other;
      for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
        TerminalFilter filter(utf8);
        std::string out;
        filter.feed(std::string_view(c.in).substr(0, cut), out);
        filter.feed(std::string_view(c.in).substr(cut), out);
        filter.finish(out);
        EXPECT_EQ(out, whole) << c.what << " cut at " << cut;
      }
      TerminalFilter filter(utf8);
      std::string out;
      for (const char b : c.in) filter.feed(std::string_view(&b, 1), out);
      filter.finish(out);
      EXPECT_EQ(out, whole) << c.what << " a byte at a time";
    }
  }
}

// Where every ESC that reaches the terminal begins a sequence that passes:
// the length of that sequence, or 0.
std::size_t passed_sequence(const std::string& s, std::size_t at) {
  if (at + 1 < s.size() && (s[at + 1] == '7' || s[at + 1] == '8')) return 2;
  if (at + 1 >= s.size() || s[at + 1] != '[') return 0;
  std::size_t i = at + 2;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
  if (i >= s.size() || i - at + 1 > TerminalFilter::kMaxSequenceBytes) return 0;
  const std::string finals = i == at + 2 ? "mABCDHfJKsu" : "mABCDHfJK";
  return finals.find(s[i]) == std::string::npos ? 0 : i - at + 1;
}

// Random bytes, rich in ESC and its followers, never give the terminal a
// control byte but CR, LF, TAB, BS and the ESC of a sequence that passes,
// nor (UTF-8) a C1 control.
TEST(TerminalFilter, RandomBytesGiveNoOtherControl) {
  std::mt19937 rng(31);
  const std::string common = "\x1B\x1B\x1B[[[;;0123456789mHJs?]P\\\x07\x9B\xC2";
  for (int round = 0; round < 400; ++round) {
    std::string in;
    const int n = static_cast<int>(rng() % 64);
    for (int i = 0; i < n; ++i) {
      in += rng() % 2 == 0 ? common[rng() % common.size()] : static_cast<char>(rng() % 256);
    }
    for (const bool utf8 : {true, false}) {
      const std::string out = filter_for_terminal(in, utf8);
      for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B) {
          const std::size_t len = passed_sequence(out, i);
          ASSERT_NE(len, 0u) << "round " << round << " at " << i;
          i += len - 1;
          continue;
        }
        const bool control = b < 0x20 || b == 0x7F || (!utf8 && b >= 0x80 && b < 0xA0);
        ASSERT_TRUE(!control || b == '\r' || b == '\n' || b == '\t' || b == '\b')
            << "round " << round << " byte " << int(b);
        if (utf8 && b == 0xC2 && i + 1 < out.size()) {
          const auto next = static_cast<unsigned char>(out[i + 1]);
          ASSERT_FALSE(next >= 0x80 && next < 0xA0) << "round " << round;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kelpday
