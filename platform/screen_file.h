// The bytes of a display file to be laid out as a screen (ansi_screen.h):
// read whole, up to more than a screen of kMaxAnsiRows rows can show.
//
//   std::string bytes, reason;
//   if (!read_screen_file("KDAT\\WELC.C1", bytes, reason)) ...  // reason: "NAME: why"
#pragma once

#include <cstddef>
#include <string>

namespace kelpday {

// The most of a file that is read.
inline constexpr std::size_t kMaxScreenBytes = 1 << 20;

// The bytes of a file, at most kMaxScreenBytes; false, with the reason
// ("NAME: why"), when it cannot be read.
bool read_screen_file(const std::string& dos_name, std::string& bytes, std::string& reason);

}  // namespace kelpday
