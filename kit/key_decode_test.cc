#include "kit/key_decode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kelpday::kit {
namespace {

std::string hex(std::string_view s) {
  std::string out;
  // Two digits, a space and the closing NUL.
  char buf[4];
  // As a plain char, 0xc3 could widen to a negative int and print as a run of f digits.
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02x ", c);
    out += buf;
  }
  return out;
}

TEST(KeyDecode, CompleteKeys) {
  struct Case {
    std::string bytes;
    Key key;
  } cases[] = {
      {"\r", kKeyEnter},
      {"\n", kKeyCtrlEnter},
      {"\t", kKeyTab},
      {"\x7f", kKeyBackspace},
      {"\b", kKeyBackspace},
      {"\x03", kKeyCtrlBreak},
      {"a", 0x1E61},
      {"A", 0x1E41},
      {"d", 0x2064},
      {"5", 0x0635},
      {" ", 0x3920},
      {"*", 0x092A},
      {"\x1b[A", kKeyUp},
      {"\x1b[B", kKeyDown},
      {"\x1b[C", kKeyRight},
      {"\x1b[D", kKeyLeft},
      {"\x1bOA", kKeyUp},
      {"\x1bOD", kKeyLeft},
      {"\x1b[H", kKeyHome},
      {"\x1b[F", kKeyEnd},
      {"\x1bOH", kKeyHome},
      {"\x1bOF", kKeyEnd},
      {"\x1b[1~", kKeyHome},
      {"\x1b[4~", kKeyEnd},
      {"\x1b[7~", kKeyHome},
      {"\x1b[8~", kKeyEnd},
      {"\x1b[2~", kKeyIns},
      {"\x1b[3~", kKeyDel},
      {"\x1b[5~", kKeyPgUp},
      {"\x1b[6~", kKeyPgDn},
      {"\x1b[Z", kKeyShiftTab},
      {"\x1bOP", kKeyF1},
      {"\x1b[11~", kKeyF1},
      {"\x1b[[A", kKeyF1},
      {"\x1b[21~", kKeyF10},
      {"\x1b[1;5H", kKeyCtrlHome},
      {"\x1b[1;5F", kKeyCtrlEnd},
      {"\x1b[7^", kKeyCtrlHome},
      {"\x1b[8^", kKeyCtrlEnd},
      {"\x1b[1;5~", kKeyCtrlHome},
      {"\x1bOk", kKeyGreyPlus},
      {"\x1bOm", kKeyGreyMinus},
      {"\x1bOM", kKeyEnter},
      {"\xc3\xa9", 0x0082},
      {"\xe2\x94\x80", 0x00C4},
  };
  for (const Case& c : cases) {
    Decoded d = decode_key(c.bytes);
    EXPECT_EQ(d.kind, Decoded::kEvent) << hex(c.bytes);
    EXPECT_EQ(d.event.key, c.key) << hex(c.bytes);
    EXPECT_EQ(d.used, c.bytes.size()) << hex(c.bytes);
    EXPECT_FALSE(d.event.mouse) << hex(c.bytes);
  }
}

TEST(KeyDecode, PrefixesWaitAndEndAsFarAsTheyGo) {
  struct Case {
    std::string bytes;
    Decoded::Kind at_end_kind;
    Key at_end_key;
    std::size_t at_end_used;
  } cases[] = {
      {"\x1b", Decoded::kEvent, kKeyEsc, 1}, {"\x1b[", Decoded::kEvent, 0x1A00, 2},  // Alt+[
      {"\x1bO", Decoded::kEvent, 0x1800, 2},                                         // Alt+O
      {"\x1b\xc3", Decoded::kSkip, 0, 2},  // Alt with half a character
      {"\x1b[1;5", Decoded::kSkip, 0, 5},    {"\x1b[M ", Decoded::kSkip, 0, 4},
      {"\xe2\x94", Decoded::kSkip, 0, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_key(c.bytes).kind, Decoded::kPartial) << hex(c.bytes);
    Decoded d = decode_key(c.bytes, true);
    EXPECT_EQ(d.kind, c.at_end_kind) << hex(c.bytes);
    EXPECT_EQ(d.event.key, c.at_end_key) << hex(c.bytes);
    EXPECT_EQ(d.used, c.at_end_used) << hex(c.bytes);
  }
}

TEST(KeyDecode, KeysInARowAreTakenOneAtATime) {
  // Up takes 3 bytes and d takes 1. An ESC before another ESC is Esc alone and takes 1, so the
  // second one is still there to start Down.
  std::string bytes = "\x1b[Ad\x1b\x1b[B";
  std::vector<Key> got;
  while (!bytes.empty()) {
    Decoded d = decode_key(bytes, true);
    // A result that uses no bytes would make this loop endless, so the test stops here.
    ASSERT_GT(d.used, 0u);
    if (d.kind == Decoded::kEvent) got.push_back(d.event.key);
    bytes.erase(0, d.used);
  }
  EXPECT_EQ(got, (std::vector<Key>{kKeyUp, 0x2064, kKeyEsc, kKeyDown}));
}

// Terminals send Alt with a key as ESC and the key.
TEST(KeyDecode, EscBeforeAKeyIsAltWithIt) {
  struct Case {
    std::string bytes;
    Key key;
    std::size_t used;
  } cases[] = {
      {"\x1bx", 0x2D00, 2},
      {"\x1bX", 0x2D00, 2},
      {"\x1b"
       "f",
       0x2100, 2},
      {"\x1b"
       "1",
       0x7800, 2},
      {"\x1b!", 0x7800, 2},
      {"\x1b"
       "0",
       0x8100, 2},
      {"\x1b-", 0x8200, 2},
      {"\x1b=", 0x8300, 2},
      {"\x1b/", 0x3500, 2},
      {"\x1b\r", 0x1C00, 2},
      {"\x1b\x7f", 0x0E00, 2},
      {"\x1b\t", 0xA500, 2},
      // Esc alone before another ESC or a control character, which is a key
      // of its own (Ctrl-C stays Ctrl-Break).
      {"\x1b\x1b", kKeyEsc, 1},
      {"\x1b\x03", kKeyEsc, 1},
      {"\x1b\n", kKeyEsc, 1},
  };
  for (const Case& c : cases) {
    Decoded d = decode_key(c.bytes);
    EXPECT_EQ(d.kind, Decoded::kEvent) << hex(c.bytes);
    EXPECT_EQ(d.event.key, c.key) << hex(c.bytes);
    EXPECT_EQ(d.used, c.used) << hex(c.bytes);
  }
  // Alt with a character the PC keyboard has no key for is dropped whole.
  Decoded d = decode_key("\x1b\xc3\xa9");
  EXPECT_EQ(d.kind, Decoded::kSkip);
  EXPECT_EQ(d.used, 3u);
}

TEST(KeyDecode, UnknownSequencesAreDropped) {
  // A number past any key's is no key, however many digits it has (2 more
  // than 2^32 is not Ins).
  for (std::string s : {"\x1b[99~", "\x1b[?25h", "\x1bOz", "\x1b[[Z", "\xe2\x82\xac",
                        "\x1b[4294967298~", "\x1b[99999999999999999999~"}) {
    Decoded d = decode_key(s);
    EXPECT_EQ(d.kind, Decoded::kSkip) << hex(s);
    EXPECT_EQ(d.used, s.size()) << hex(s);
  }
}

TEST(KeyDecode, MousePresses) {
  struct Case {
    std::string bytes;
    bool press;
    MouseButton button;
    int row, col;
  } cases[] = {
      {"\x1b[<0;8;2M", true, MouseButton::kLeft, 1, 7},
      {"\x1b[<2;1;1M", true, MouseButton::kRight, 0, 0},
      {"\x1b[<0;8;2m", false, MouseButton::kNone, 0, 0},   // release
      {"\x1b[<64;8;2M", false, MouseButton::kNone, 0, 0},  // wheel
      {"\x1b[<32;8;2M", false, MouseButton::kNone, 0, 0},  // motion
      // Positions are from 1; one past any terminal is no press.
      {"\x1b[<0;9999;9999M", true, MouseButton::kLeft, 9998, 9998},
      {"\x1b[<0;0;2M", false, MouseButton::kNone, 0, 0},
      {"\x1b[<0;8;10000M", false, MouseButton::kNone, 0, 0},
      {"\x1b[<0;99999999999;2M", false, MouseButton::kNone, 0, 0},
      {"\x1b[<0;-2147483648;2M", false, MouseButton::kNone, 0, 0},
      {std::string("\x1b[M") + char(32) + char(33 + 7) + char(33 + 1), true, MouseButton::kLeft, 1,
       7},
      {std::string("\x1b[M") + char(35) + char(40) + char(34), false, MouseButton::kNone, 0, 0},
  };
  for (const Case& c : cases) {
    Decoded d = decode_key(c.bytes);
    EXPECT_EQ(d.used, c.bytes.size()) << hex(c.bytes);
    if (!c.press) {
      EXPECT_EQ(d.kind, Decoded::kSkip) << hex(c.bytes);
      continue;
    }
    ASSERT_EQ(d.kind, Decoded::kEvent) << hex(c.bytes);
    EXPECT_TRUE(d.event.mouse);
    EXPECT_EQ(d.event.button, c.button);
    EXPECT_EQ(d.event.row, c.row);
    EXPECT_EQ(d.event.col, c.col);
  }
}

TEST(BiosCharKey, ControlAndHighBytes) {
  EXPECT_EQ(bios_char_key(0x1B), kKeyEsc);
  EXPECT_EQ(bios_char_key(0x01), 0x1E01);  // Ctrl-A
  EXPECT_EQ(bios_char_key(0x82), 0x0082);
  EXPECT_EQ(bios_char_key('?'), 0x353F);
  EXPECT_EQ(bios_char_key(0x1C), 0x2B1C);  // Ctrl-backslash
  EXPECT_EQ(bios_char_key(0x1D), 0x1B1D);  // Ctrl-]
  EXPECT_EQ(bios_char_key(0x1E), 0x071E);  // Ctrl-^
  EXPECT_EQ(bios_char_key(0x1F), 0x0C1F);  // Ctrl-_
  EXPECT_EQ(key_char(kKeyGreyPlus), '+');
  EXPECT_EQ(key_scan(kKeyF1), 0x3B);
}

}  // namespace
}  // namespace kelpday::kit
