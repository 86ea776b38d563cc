/*
 * Decides which characters a field takes and reshapes its text. can_type judges a single keystroke
 * and check_text the whole text on leaving, so a blank typed into a plain digit field passes the
 * first and can fail the second.
 */
#include "kit/field.h"

#include <cctype>
#include <cstring>

namespace kelpday::kit {

bool mask_accepts(char m, char c) {
  switch (m) {
    case 'F':
      // The range test comes first because strchr would match a zero character with the list's own
      // terminator.
      return c >= 0x20 && c < 0x7F && std::strchr("*?;,=+<>|/[]\"", c) == nullptr;
    case 'P':
      return c == '/' || mask_accepts('F', c);
    case '#':
      return c >= '0' && c <= '9';
    case 'Y':
      return c == 'Y' || c == 'N' || c == 'y' || c == 'n';
    default:
      return false;
  }
}

bool can_type(char m, char c) {
  if (c < 0x20 || c >= 0x7F) return false;
  return c == ' ' || mask_accepts(m, c);
}

char convert_typed(Conversion conv, char c) {
  if (conv == Conversion::kUpper && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c;
}

std::string numeric_align(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (c != ' ') kept += c;
  std::size_t zeros = 0;
  while (zeros + 1 < kept.size() && kept[zeros] == '0') ++zeros;
  kept.erase(0, zeros);
  if (kept.empty()) kept.push_back('0');
  // Only an empty text gets here: the 0 just added goes again, keeping the width at 0.
  if (kept.size() > text.size()) kept.erase(0, kept.size() - text.size());
  std::string out(text.size() - kept.size(), ' ');
  return out + kept;
}

int check_text(std::string_view text, std::string_view mask, Conversion conv) {
  if (text.find_first_not_of(' ') == std::string_view::npos) return -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Past the mask's end m is 0, which accepts nothing.
    char m = i < mask.size() ? mask[i] : 0;
    if (conv == Conversion::kNumeric && text[i] == ' ') continue;
    if (!mask_accepts(m, text[i])) return static_cast<int>(i);
  }
  return -1;
}

std::string fit_width(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, std::min(text.size(), width)));
  s.resize(width, ' ');
  return s;
}

}  // namespace kelpday::kit
