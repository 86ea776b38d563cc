// Base names of display and prepared files: what a record may name.
//
// A record names its files by a DOS base name of at most 8 characters, to
// which the system adds a directory from the configuration and an extension.
// A name that holds a separator, a drive colon, a dot or a control character
// could reach outside its directory or another file's name, so such a name is
// never turned into a file name. Trailing blanks are padding, not part of the
// name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelpday {

// Why `name` (trailing blanks already removed) cannot name a file, or nullopt
// when it can. An empty name cannot.
std::optional<std::string> unsafe_base_name_reason(std::string_view name);

// Why a name's text is not of the DOS form, or nullopt when it is: longer
// than 8 characters, or a byte outside ASCII.
std::optional<std::string> dos_form_reason(std::string_view text);

// Why a name that a user types for a display file (the NAME of --preview)
// cannot be one, or nullopt when it can: not of the DOS form, a blank
// (typed names have no padding), or unsafe.
std::optional<std::string> typed_base_name_reason(std::string_view name);

inline bool is_safe_base_name(std::string_view name) {
  return !unsafe_base_name_reason(name).has_value();
}

}  // namespace kelpday
