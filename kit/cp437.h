// Code page 437, the character set of the PC text screen.
//
// The screen's cells hold CP437 bytes. The renderer shows them as Unicode in
// a UTF-8 locale (cp437_to_unicode) and falls back to plain ASCII elsewhere
// (cp437_to_ascii); input typed as UTF-8 is taken back into CP437 with
// unicode_to_cp437. Screen texts written in the source as UTF-8 become
// CP437 bytes with utf8_to_cp437.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelpday::kit {

// The glyph of a CP437 byte. 0x00 is shown as a blank; 0x01-0x1F and 0x7F
// are the PC's graphic characters (smileys, arrows, the house).
char32_t cp437_to_unicode(std::uint8_t byte);

// The CP437 byte that shows a code point, if there is one.
std::optional<std::uint8_t> unicode_to_cp437(char32_t cp);

// Appends the UTF-8 bytes of a code point.
void append_utf8(std::string& out, char32_t cp);

// UTF-8 text as CP437 bytes: ASCII as it stands, other characters through
// unicode_to_cp437, '?' for one that CP437 lacks or a broken sequence.
std::string utf8_to_cp437(std::string_view utf8);

// A printable ASCII stand-in for a CP437 byte: box lines as - | +, blocks as
// #, accented letters without their accents, '?' when nothing is close.
char cp437_to_ascii(std::uint8_t byte);

// Which line-drawing character this is, for terminals that draw lines with
// the alternate character set: one of "lqkxmjtuvwn" (the ACS letters of
// corners, lines and tees), 'a' for shades, '0' for a full block, or 0.
char cp437_acs_letter(std::uint8_t byte);

}  // namespace kelpday::kit
