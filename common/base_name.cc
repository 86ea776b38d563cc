#include "common/base_name.h"

namespace kelpday {

std::optional<std::string> unsafe_base_name_reason(std::string_view name) {
  if (name.empty()) return "the name is empty";
  for (const char c : name) {
    // Where char is signed, 0x80 would be negative and pass for a control character.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return "the name holds a control character";
    switch (c) {
      case '/':
      case '\\':
        return "the name holds a directory separator";
      case ':':
        return "the name holds a drive colon";
      case '.':
        return "the name holds a dot";
      default:
        break;
    }
  }
  return std::nullopt;
}

std::optional<std::string> dos_form_reason(std::string_view text) {
  constexpr std::size_t kMaxLength = 8;
  if (text.size() > kMaxLength) return "the name is longer than 8 characters";
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return "the name holds a character outside ASCII";
  }
  return std::nullopt;
}

std::optional<std::string> typed_base_name_reason(std::string_view name) {
  if (std::optional<std::string> reason = dos_form_reason(name)) return reason;
  if (name.find(' ') != std::string_view::npos) return "the name holds a blank";
  return unsafe_base_name_reason(name);
}

}  // namespace kelpday
