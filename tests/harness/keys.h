// The bytes that an xterm-like terminal sends for the keys the tests press.
#pragma once

namespace kelpday::testing::keys {

inline constexpr const char* kEnter = "\r";
inline constexpr const char* kCtrlEnter = "\n";  // Ctrl-J
inline constexpr const char* kEsc = "\x1b";
inline constexpr const char* kTab = "\t";
inline constexpr const char* kShiftTab = "\x1b[Z";
inline constexpr const char* kBackspace = "\x7f";
inline constexpr const char* kCtrlC = "\x03";
inline constexpr const char* kF1 = "\x1bOP";
// Cursor keys in normal and in application cursor mode.
inline constexpr const char* kUp = "\x1b[A";
inline constexpr const char* kDown = "\x1b[B";
inline constexpr const char* kRight = "\x1b[C";
inline constexpr const char* kLeft = "\x1b[D";
inline constexpr const char* kAppUp = "\x1bOA";
inline constexpr const char* kAppDown = "\x1bOB";
inline constexpr const char* kAppRight = "\x1bOC";
inline constexpr const char* kAppLeft = "\x1bOD";
inline constexpr const char* kHome = "\x1b[H";
inline constexpr const char* kEnd = "\x1b[F";
inline constexpr const char* kInsert = "\x1b[2~";
inline constexpr const char* kDelete = "\x1b[3~";
inline constexpr const char* kPgUp = "\x1b[5~";
inline constexpr const char* kPgDn = "\x1b[6~";
inline constexpr const char* kCtrlHome = "\x1b[1;5H";
inline constexpr const char* kCtrlEnd = "\x1b[1;5F";
// The keypad's plus and minus in application keypad mode.
inline constexpr const char* kKeypadPlus = "\x1bOk";
inline constexpr const char* kKeypadMinus = "\x1bOm";

}  // namespace kelpday::testing::keys
