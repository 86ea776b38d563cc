#include "kit/key_decode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "kit/cp437.h"

namespace kelpday::kit {
namespace {

Decoded event(Key k, std::size_t used) { return {Decoded::kEvent, Event{.key = k}, used}; }
Decoded skip(std::size_t used) { return {Decoded::kSkip, {}, used}; }
Decoded partial() { return {Decoded::kPartial, {}, 0}; }

Key function_key(int n) {  // F1..F10
  return static_cast<Key>((0x3A + n) << 8);
}

// ESC O x: SS3 keys, the keypad in application mode.
Key ss3_key(char c) {
  switch (c) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    case 'H':
      return kKeyHome;
    case 'F':
      return kKeyEnd;
    case 'P':
      return kKeyF1;
    case 'Q':
      return kKeyF2;
    case 'R':
      return kKeyF3;
    case 'S':
      return kKeyF4;
    case 'k':
      return kKeyGreyPlus;
    case 'm':
      return kKeyGreyMinus;
    case 'M':
      return kKeyEnter;
    case 'j':
      return 0x372A;  // keypad *
    case 'o':
      return 0x352F;  // keypad /
    case 'n':
      return 0x532E;  // keypad .
    default:
      break;
  }
  if (c >= 'p' && c <= 'y') return bios_char_key(static_cast<unsigned char>('0' + (c - 'p')));
  return 0;
}

// ESC [ params final.
Key csi_key(const std::vector<int>& params, char final) {
  const int p0 = params.empty() ? 0 : params[0];
  const int mod = params.size() > 1 ? params[1] : 1;
  const bool ctrl = mod >= 5 && ((mod - 1) & 4);
  switch (final) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    case 'H':
      return ctrl ? kKeyCtrlHome : kKeyHome;
    case 'F':
      return ctrl ? kKeyCtrlEnd : kKeyEnd;
    case 'Z':
      return kKeyShiftTab;
    case 'P':
      return kKeyF1;
    case 'Q':
      return kKeyF2;
    case 'R':
      return kKeyF3;
    case 'S':
      return kKeyF4;
    case '^':  // rxvt: Ctrl with the ~ keys
      if (p0 == 7 || p0 == 1) return kKeyCtrlHome;
      if (p0 == 8 || p0 == 4) return kKeyCtrlEnd;
      return 0;
    case '~':
      switch (p0) {
        case 1:
        case 7:
          return ctrl ? kKeyCtrlHome : kKeyHome;
        case 4:
        case 8:
          return ctrl ? kKeyCtrlEnd : kKeyEnd;
        case 2:
          return kKeyIns;
        case 3:
          return kKeyDel;
        case 5:
          return kKeyPgUp;
        case 6:
          return kKeyPgDn;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
          return function_key(p0 - 10);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
          return function_key(p0 - 11);
        default:
          return 0;
      }
    default:
      return 0;
  }
}

// The number of a parameter: its leading digits, and kPastAny for one
// larger than any key's code or terminal's size, so that nothing done with
// it overflows.
constexpr int kPastAny = 10000;
int param_value(std::string_view text) {
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min(kPastAny, value * 10 + (c - '0'));
  }
  return value;
}

MouseButton button_of(int b) {
  switch (b & 3) {
    case 0:
      return MouseButton::kLeft;
    case 1:
      return MouseButton::kMiddle;
    case 2:
      return MouseButton::kRight;
    default:
      return MouseButton::kNone;
  }
}

Decoded mouse_press(int b, int col, int row, std::size_t used) {
  // Releases, motion and the wheel mean nothing here.
  if ((b & 3) == 3 || (b & 32) || (b & 64)) return skip(used);
  Decoded d{Decoded::kEvent,
            Event{.key = 0, .mouse = true, .button = button_of(b), .row = row, .col = col}, used};
  return d;
}

Decoded decode_utf8(std::string_view b, bool at_end);

// Alt with a key: ESC and the key's byte (b holds at least two bytes).
Decoded decode_alt(std::string_view b, bool at_end) {
  const unsigned char c = static_cast<unsigned char>(b[1]);
  if (c >= 0x80) {
    // Alt with a character outside ASCII: no PC key, dropped whole.
    Decoded d = decode_utf8(b.substr(1), at_end);
    // The added 1 is the ESC itself: with a two-byte character, 3 bytes go.
    return d.kind == Decoded::kPartial ? d : skip(1 + d.used);
  }
  const Key k = bios_alt_key(c);
  // ESC ESC, ESC Ctrl-C and the like: the Esc key, then the next key alone.
  return k != 0 ? event(k, 2) : event(kKeyEsc, 1);
}

Decoded decode_escape(std::string_view b, bool at_end) {
  if (b.size() == 1) return at_end ? event(kKeyEsc, 1) : partial();
  const char second = b[1];
  if (second == 'O') {
    if (b.size() == 2) return at_end ? decode_alt(b, at_end) : partial();
    Key k = ss3_key(b[2]);
    return k ? event(k, 3) : skip(3);
  }
  if (second != '[') return decode_alt(b, at_end);
  if (b.size() == 2) return at_end ? decode_alt(b, at_end) : partial();
  // Linux console F1-F5: ESC [ [ A .. E
  if (b[2] == '[') {
    if (b.size() == 3) return at_end ? skip(3) : partial();
    char c = b[3];
    return c >= 'A' && c <= 'E' ? event(function_key(c - 'A' + 1), 4) : skip(4);
  }
  // X10 mouse: ESC [ M b x y
  if (b[2] == 'M') {
    if (b.size() < 6) return at_end ? skip(b.size()) : partial();
    int cb = static_cast<unsigned char>(b[3]) - 32;
    int cx = static_cast<unsigned char>(b[4]) - 33;
    int cy = static_cast<unsigned char>(b[5]) - 33;
    return mouse_press(cb, cx, cy, 6);
  }
  // CSI: parameter bytes 0x30-0x3F, intermediates 0x20-0x2F, final 0x40-0x7E.
  std::size_t i = 2;
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x3F) ++i;
  if (i == b.size()) return at_end ? skip(i) : partial();
  const char final = b[i];
  const std::size_t used = i + 1;
  if (final < 0x40 || final > 0x7E) return skip(i);  // not a sequence after all
  std::string_view params = b.substr(2, i - 2);
  const bool sgr_mouse = !params.empty() && params[0] == '<';
  if (sgr_mouse) params.remove_prefix(1);
  std::vector<int> nums;
  for (std::size_t at = 0; !params.empty() && at <= params.size();) {
    const std::size_t semi = std::min(params.find(';', at), params.size());
    nums.push_back(param_value(params.substr(at, semi - at)));
    at = semi + 1;
  }
  if (sgr_mouse) {
    // 'm' is a release; positions count from 1.
    const auto on_screen = [](int n) { return n >= 1 && n < kPastAny; };
    if (nums.size() != 3 || final == 'm' || !on_screen(nums[1]) || !on_screen(nums[2])) {
      return skip(used);
    }
    return mouse_press(nums[0], nums[1] - 1, nums[2] - 1, used);
  }
  Key k = csi_key(nums, final);
  return k ? event(k, used) : skip(used);
}

Decoded decode_utf8(std::string_view b, bool at_end) {
  const unsigned char lead = static_cast<unsigned char>(b[0]);
  std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (len == 1 || lead >= 0xF8) return skip(1);  // a stray continuation byte
  if (b.size() < len) return at_end ? skip(b.size()) : partial();
  char32_t cp = lead & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    unsigned char c = static_cast<unsigned char>(b[i]);
    if ((c & 0xC0) != 0x80) return skip(i);
    cp = (cp << 6) | (c & 0x3F);
  }
  auto byte = unicode_to_cp437(cp);
  if (!byte) return skip(len);
  return event(bios_char_key(*byte), len);
}

}  // namespace

Decoded decode_key(std::string_view bytes, bool at_end) {
  if (bytes.empty()) return skip(0);
  const unsigned char c = static_cast<unsigned char>(bytes[0]);
  if (c == 0x1B) return decode_escape(bytes, at_end);
  if (c == 0x03) return event(kKeyCtrlBreak, 1);
  if (c == 0x00) return skip(1);
  if (c >= 0x80) return decode_utf8(bytes, at_end);
  return event(bios_char_key(c), 1);
}

}  // namespace kelpday::kit
