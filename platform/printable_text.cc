#include "platform/printable_text.h"

namespace kelpday {

char printable_char(unsigned char c) { return c >= 0x20 && c <= 0x7e ? static_cast<char>(c) : '?'; }

std::string printable(std::string text) {
  for (char& c : text) c = printable_char(static_cast<unsigned char>(c));
  return text;
}

void append_printable(std::string& out, std::string_view text) {
  const std::size_t at = out.size();
  out.append(text);
  for (std::size_t i = at; i < out.size(); ++i) {
    out[i] = printable_char(static_cast<unsigned char>(out[i]));
  }
}

}  // namespace kelpday
