#include "kit/cp437.h"

#include "platform/code_page_437.h"

namespace kelpday::kit {
namespace {

// ASCII stand-ins for 0x00-0x1F and 0x80-0xFF.
constexpr const char* kLowAscii = " @@****o*o*+*dd*><|!PS_|^v><L-^v";
// Sixteen characters a row, indexed by byte - 0x80: 0x82 is the third of the first row, 'e'.
constexpr const char* kHighAscii =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--24!<>"
    "###|++++++|+++++"
    "++++-+++++++++-+"
    "+++++++++++#####"
    "aBgpSsutPTOdoPEn"
    "=+><||/=o..Vn2# ";

}  // namespace

char32_t cp437_to_unicode(std::uint8_t byte) { return cp437_glyph(byte); }

std::optional<std::uint8_t> unicode_to_cp437(char32_t cp) { return cp437_byte(cp); }

// The qualified name reaches the platform's function; without it this one would call itself.
void append_utf8(std::string& out, char32_t cp) { kelpday::append_utf8(out, cp); }

std::string utf8_to_cp437(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // Keeps the lead's payload bits: 0xE2 with length 3 gives 2, and the bytes 0x94 0x8C then make
    // it 0x94 and 0x250C.
    char32_t cp = lead & (0x7F >> len);
    // The length is checked before the loop reads ahead, so a sequence cut short is never read
    // past the end.
    bool whole = len > 1 && lead < 0xF8 && i + len <= utf8.size();
    for (std::size_t k = 1; whole && k < len; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + k]);
      whole = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    out += whole ? static_cast<char>(unicode_to_cp437(cp).value_or('?')) : '?';
    // A broken sequence gives up one byte, so decoding starts again at the next and a good
    // character there is not lost.
    i += whole ? len : 1;
  }
  return out;
}

char cp437_to_ascii(std::uint8_t byte) {
  if (byte < 0x20) return kLowAscii[byte];
  if (byte == 0x7F) return '^';
  if (byte < 0x80) return static_cast<char>(byte);
  return kHighAscii[byte - 0x80];
}

char cp437_acs_letter(std::uint8_t byte) {
  switch (byte) {
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return 'l';
    case 0xBF:
    case 0xBB:
    case 0xB8:
    case 0xB7:
      return 'k';
    case 0xC0:
    case 0xC8:
    case 0xD4:
    case 0xD3:
      return 'm';
    case 0xD9:
    case 0xBC:
    case 0xBE:
    case 0xBD:
      return 'j';
    case 0xC4:
    case 0xCD:
      return 'q';
    case 0xB3:
    case 0xBA:
      return 'x';
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7:
      return 't';
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6:
      return 'u';
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0:
      return 'v';
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2:
      return 'w';
    case 0xC5:
    case 0xCE:
    case 0xD8:
    case 0xD7:
      return 'n';
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return 'a';
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
      return '0';
    default:
      return 0;
  }
}

}  // namespace kelpday::kit
