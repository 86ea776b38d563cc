/*
 * Scans a name from the left and reports the first byte that bars it, or nullopt.
 */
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

}  // namespace kelpday
