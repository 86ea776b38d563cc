// The file viewer: a text file shown read-only in a window, scrolled with
// the cursor keys until Esc. The manager uses it for View log.
//
//   view_file("KELPDAY.LOG", "[ KELPDAY Log File ]", 2, 0, 22, 79, 1, 0x1e, 0x1b, 0x70);
//
// A reading pass first finds where each line starts (see line_index.h),
// under a "Reading selected file" box; every page shown is then read again
// from the file. Keys: Home and End the first and last page, Up/Left and
// Down/Right one line, PgUp and PgDn one page, Esc leaves; any other key,
// and a move that cannot be made, rings the bell.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelpday {

// 1 when the file cannot be opened or memory runs out in the reading pass
// (each said in the error popup); 0 otherwise, also when the viewer window
// cannot be opened (then nothing is shown).
int view_file(std::string_view file_name, std::optional<std::string_view> title, int top, int left,
              int bottom, int right, int border, std::uint8_t border_attr, std::uint8_t text_attr,
              std::uint8_t shadow_attr);

}  // namespace kelpday
