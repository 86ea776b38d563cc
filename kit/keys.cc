#include "kit/keys.h"

#include <cstring>
#include <initializer_list>

namespace kelpday::kit {
namespace {

// Scan codes of the US keyboard, by key; the shifted characters share them.
struct KeyRow {
  std::uint8_t first_scan;
  const char* plain;
  const char* shifted;
};
constexpr KeyRow kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

std::uint8_t scan_of(char c) {
  if (c == ' ') return 0x39;
  for (const KeyRow& row : kRows) {
    for (const char* set : {row.plain, row.shifted}) {
      const char* p = std::strchr(set, c);
      if (p != nullptr) return static_cast<std::uint8_t>(row.first_scan + (p - set));
    }
  }
  return 0;
}

}  // namespace

Key bios_char_key(unsigned char c) {
  switch (c) {
    case 0x08:
    case 0x7F:
      return kKeyBackspace;
    case 0x09:
      return kKeyTab;
    case 0x0A:
      return kKeyCtrlEnter;
    case 0x0D:
      return kKeyEnter;
    case 0x1B:
      return kKeyEsc;
    // Ctrl with \ ] 6 and -: the scan codes of those keys, as the BIOS gives.
    case 0x1C:
      return 0x2B1C;
    case 0x1D:
      return 0x1B1D;
    case 0x1E:
      return 0x071E;
    case 0x1F:
      return 0x0C1F;
    default:
      break;
  }
  if (c >= 0x01 && c <= 0x1A)  // Ctrl-A .. Ctrl-Z: the letter's key
    return static_cast<Key>((scan_of(static_cast<char>('a' + c - 1)) << 8) | c);
  if (c >= 0x20 && c < 0x7F) return static_cast<Key>((scan_of(static_cast<char>(c)) << 8) | c);
  return c;
}

Key bios_alt_key(unsigned char c) {
  switch (c) {
    case 0x0D:
      return 0x1C00;
    case 0x08:
    case 0x7F:
      return 0x0E00;
    case 0x09:
      return 0xA500;
    default:
      break;
  }
  if (c < 0x20 || c >= 0x7F) return 0;
  const std::uint8_t scan = scan_of(static_cast<char>(c));
  // The keys 1 to = (scan codes 0x02-0x0D) have Alt codes of their own.
  if (scan >= 0x02 && scan <= 0x0D) return static_cast<Key>((scan + 0x76) << 8);
  return static_cast<Key>(scan << 8);
}

}  // namespace kelpday::kit
