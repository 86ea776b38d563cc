// The rules of one data-entry field: what its mask accepts, the conversions
// of typed characters, the numeric right-alignment and the check on leaving.
//
// Pure functions on texts, used by Form and tested on their own.
//   Masks: 'F' a file-name character (printable, but none of *?;,=+<>|/[]"),
//          'P' a path character: as 'F', and the slash that separates
//          directories on Linux as the backslash does on DOS,
//          '#' a digit, 'Y' Y, N, y or n. A blank may be typed anywhere.
//   Conversions: kUpper raises a-z; kNumeric keeps the text right-aligned.
#pragma once

#include <string>
#include <string_view>

namespace kelpday::kit {

enum class Conversion : char { kNone = 0, kUpper = 'U', kNumeric = '9' };

// Whether mask character m accepts c (a blank only where the mask does:
// 'F' and 'P' take it, '#' and 'Y' do not).
bool mask_accepts(char m, char c);
// Whether c may be typed at a position of mask m: printable (0x20-0x7E) and
// a blank or accepted by the mask. c has been converted already.
bool can_type(char m, char c);
// The typed character after the field's conversion.
char convert_typed(Conversion conv, char c);

// Numeric alignment: the non-blank characters moved to the right end in
// their order, leading zeros blanked (a single 0 in the last position
// stays), an all-blank text shown as "0" in the last position. The width is
// that of text.
std::string numeric_align(std::string_view text);

// The check on leaving: -1 when the text passes (an all-blank text always
// does), else the first position whose character the mask refuses (blanks
// pass in numeric fields).
int check_text(std::string_view text, std::string_view mask, Conversion conv);

// The text cut or padded with blanks to width.
std::string fit_width(std::string_view text, std::size_t width);

}  // namespace kelpday::kit
