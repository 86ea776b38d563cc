#include "platform/code_page_437.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kelpday {
namespace {

// The UTF-8 of every byte, from the code page's published table: 0x00 a
// blank, the PC's graphics for 0x01-0x1F and 0x7F, then 0x80-0xFF.
constexpr const char* kGlyphs[256] = {
    " ", "☺", "☻",  "♥",      "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",  "◄",
    "↕", "‼", "¶",  "§",      "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", " ", "!", "\"", "#",
    "$", "%", "&",  "'",      "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4",  "5",
    "6", "7", "8",  "9",      ":", ";", "<", "=", ">", "?", "@", "A", "B", "C", "D", "E", "F",  "G",
    "H", "I", "J",  "K",      "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",  "Y",
    "Z", "[", "\\", "]",      "^", "_", "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j",  "k",
    "l", "m", "n",  "o",      "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}",
    "~", "⌂", "Ç",  "ü",      "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä",  "Å",
    "É", "æ", "Æ",  "ô",      "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á",  "í",
    "ó", "ú", "ñ",  "Ñ",      "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓",  "│",
    "┤", "╡", "╢",  "╖",      "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─",  "┼",
    "╞", "╟", "╚",  "╔",      "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓",  "╫",
    "╪", "┘", "┌",  "█",      "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ",  "Θ",
    "Ω", "δ", "∞",  "φ",      "ε", "∩", "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·",  "√",
    "ⁿ", "²", "■",  "\u00A0",
};

TEST(Cp437TextToUtf8, EveryByte) {
  // The control bytes that stay as they are. 0x0B is not among them, so it is expected as its
  // glyph ♂.
  const std::string kept = "\x07\x08\x09\x0A\x0C\x0D\x1B";
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const bool passes = kept.find(byte) != std::string::npos;
    char label[8];
    std::snprintf(label, sizeof label, "0x%02X", b);
    // Printable ASCII ends at 0x7E; 0x7F is converted, to ⌂.
    EXPECT_EQ(cp437_passes_through(static_cast<std::uint8_t>(b)), passes || (b >= 0x20 && b < 0x7F))
        << label;
    // Printable ASCII takes the table branch as well, where each entry is the character itself.
    // Building the input by length keeps 0x00 a text of one byte.
    EXPECT_EQ(cp437_text_to_utf8(std::string(1, byte)), passes ? std::string(1, byte) : kGlyphs[b])
        << label;
  }
}

TEST(Cp437Byte, IsTheByteOfEachGlyph) {
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(cp437_byte(cp437_glyph(static_cast<std::uint8_t>(b))), b) << b;
  }
  EXPECT_EQ(cp437_byte(U' '), 0x20);               // not 0x00, which also shows as a blank
  EXPECT_EQ(cp437_byte(U'\u20AC'), std::nullopt);  // the euro sign is not in CP437
}

TEST(Cp437TextToUtf8, AnsiColourSequencesPassThrough) {
  // A hex escape in a literal runs on while hex digits follow; each one here is ended by a
  // backslash, a blank or a bracket.
  EXPECT_EQ(cp437_text_to_utf8("\x1B[1;33m\xC9\xCD\xBB Hi \x01\x1B[0m\r\n"),
            "\x1B[1;33m╔═╗ Hi ☺\x1B[0m\r\n");
  EXPECT_EQ(cp437_text_to_utf8(""), "");
}

TEST(AppendUtf8, EncodesEachLength) {
  // One code point for each length from one to four bytes. 0x2554 splits into the bit groups 0x2,
  // 0x15 and 0x14, which gives E2 95 94.
  const std::pair<char32_t, std::string> cases[] = {
      {0x41, "A"}, {0xE9, "\xC3\xA9"}, {0x2554, "\xE2\x95\x94"}, {0x1F600, "\xF0\x9F\x98\x80"}};
  for (const auto& [cp, utf8] : cases) {
    std::string out;
    append_utf8(out, cp);
    EXPECT_EQ(out, utf8) << static_cast<unsigned>(cp);
  }
}

}  // namespace
}  // namespace kelpday
