#include "common/dos_readable_path.h"

namespace kelpday {

std::optional<std::string> dos_unreadable_reason(std::string_view path) {
  if (path.find('/') != std::string_view::npos) return "'/' is no DOS separator";
  // A drive letter, then components between backslashes.
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    const std::string_view name = path.substr(start, end - start);
    if (name != "." && name != "..") {
      const std::size_t dot = name.find('.');
      const std::string_view base = name.substr(0, dot);
      const std::string_view ext =
          dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
      if (base.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos) {
        return "a name longer than 8.3";
      }
      if (name.find(' ') != std::string_view::npos) {
        return "a blank in a name";
      }
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace kelpday
