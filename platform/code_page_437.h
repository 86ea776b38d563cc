// Code page 437, the character set of the PC and of the DOS display files,
// and its UTF-8 form.
//
// cp437_glyph is the glyph the PC screen shows for a byte (0x00 a blank,
// 0x01-0x1F and 0x7F the PC's graphic characters); cp437_byte is the byte
// that shows a glyph (a blank is 0x20). cp437_text_to_utf8 turns
// a display file into UTF-8 for a terminal: the control bytes that a
// caller's terminal acts on pass unchanged (BEL, BS, TAB, LF, FF, CR and ESC,
// so ANSI colour sequences work as they do for callers), printable ASCII
// stays, every other byte becomes its glyph.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelpday {

char32_t cp437_glyph(std::uint8_t byte);

// The byte whose glyph is `cp`; nullopt for a code point CP437 lacks.
std::optional<std::uint8_t> cp437_byte(char32_t cp);

// Appends the UTF-8 bytes of a code point.
void append_utf8(std::string& out, char32_t cp);

// Whether a byte passes through cp437_text_to_utf8 as it is.
bool cp437_passes_through(std::uint8_t byte);

std::string cp437_text_to_utf8(std::string_view bytes);

}  // namespace kelpday
