// Keys as BIOS key codes: the scan code in the high byte and the character
// in the low byte, as the PC keyboard BIOS reports them.
//
// Every key read of the kit returns one of these 16-bit codes. Printable
// characters carry the scan code of their key on a US keyboard (bios_char_key);
// code that only wants the character looks at key_char().
#pragma once

#include <cstdint>

namespace kelpday::kit {

using Key = std::uint16_t;

inline constexpr Key kKeyEnter = 0x1C0D;
inline constexpr Key kKeyCtrlEnter = 0x1C0A;  // Ctrl-J, what terminals send
inline constexpr Key kKeyEsc = 0x011B;
inline constexpr Key kKeyBackspace = 0x0E08;
inline constexpr Key kKeyTab = 0x0F09;
inline constexpr Key kKeyShiftTab = 0x0F00;
inline constexpr Key kKeyF1 = 0x3B00;
inline constexpr Key kKeyF2 = 0x3C00;
inline constexpr Key kKeyF3 = 0x3D00;
inline constexpr Key kKeyF4 = 0x3E00;
inline constexpr Key kKeyF5 = 0x3F00;
inline constexpr Key kKeyF6 = 0x4000;
inline constexpr Key kKeyF7 = 0x4100;
inline constexpr Key kKeyF8 = 0x4200;
inline constexpr Key kKeyF9 = 0x4300;
inline constexpr Key kKeyF10 = 0x4400;
inline constexpr Key kKeyHome = 0x4700;
inline constexpr Key kKeyUp = 0x4800;
inline constexpr Key kKeyPgUp = 0x4900;
inline constexpr Key kKeyLeft = 0x4B00;
inline constexpr Key kKeyRight = 0x4D00;
inline constexpr Key kKeyEnd = 0x4F00;
inline constexpr Key kKeyDown = 0x5000;
inline constexpr Key kKeyPgDn = 0x5100;
inline constexpr Key kKeyIns = 0x5200;
inline constexpr Key kKeyDel = 0x5300;
inline constexpr Key kKeyCtrlEnd = 0x7500;
inline constexpr Key kKeyCtrlHome = 0x7700;
inline constexpr Key kKeyGreyPlus = 0x4E2B;   // the keypad's plus key
inline constexpr Key kKeyGreyMinus = 0x4A2D;  // the keypad's minus key
inline constexpr Key kKeyGreyEnter = 0xE00D;  // the keypad's Enter key
// Ctrl-Break: the BIOS puts 0000 in the buffer. Ctrl-C and SIGINT come as it.
inline constexpr Key kKeyCtrlBreak = 0x0000;

// The character of a key (low byte), 0 for extended keys.
constexpr unsigned char key_char(Key k) { return static_cast<unsigned char>(k & 0xFF); }
constexpr std::uint8_t key_scan(Key k) { return static_cast<std::uint8_t>(k >> 8); }

// The BIOS code of a typed character byte 0x01-0xFF: printable ASCII with the
// scan code of its US-keyboard key, control characters as their Ctrl-letter
// keys, bytes above 0x7F with scan code 0 (as Alt plus keypad digits give).
Key bios_char_key(unsigned char c);

// The BIOS code of Alt with the key of a character: the key's scan code
// high, 0 low (Alt+X 0x2D00; shifted characters share their key's code),
// Alt with the top row's digits, - and = 0x7800-0x8300; Alt+Enter 0x1C00,
// Alt+Backspace 0x0E00, Alt+Tab 0xA500 as the enhanced keyboard gives them.
// 0 for a character without a key (a control character, a byte above 0x7E).
Key bios_alt_key(unsigned char c);

}  // namespace kelpday::kit
