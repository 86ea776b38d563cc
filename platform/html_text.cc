#include "platform/html_text.h"

#include "platform/code_page_437.h"

namespace kelpday {

void append_html_char(std::string& out, unsigned char byte) {
  switch (byte) {
    case '&':
      out += "&amp;";
      return;
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    case '"':
      out += "&quot;";
      return;
    case '\'':
      out += "&#39;";
      return;
    default:
      if (byte >= 0x20 && byte < 0x7F) {
        out += static_cast<char>(byte);
      } else {
        append_utf8(out, cp437_glyph(byte));
      }
  }
}

void append_html_text(std::string& out, std::string_view cp437) {
  for (const char c : cp437) append_html_char(out, static_cast<unsigned char>(c));
}

std::string html_text(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  append_html_text(out, cp437);
  return out;
}

}  // namespace kelpday
