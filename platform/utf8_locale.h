// Whether the user's terminal takes UTF-8, from the locale (LC_ALL, LC_CTYPE,
// LANG, the first that is set and not empty).
//
// An installed locale answers by its code set. A locale that is not
// installed on this host (an ssh client passes LANG=en_US.UTF-8 to a server
// without it) cannot be loaded, yet names the user's terminal all the same:
// its name answers, "UTF-8" or "utf8" in any case after the dot.
#pragma once

#include <functional>
#include <string_view>

namespace kelpday {

// The value of an environment variable, or nullptr.
using EnvironmentLookup = std::function<const char*(const char*)>;

// Whether a locale's name (as "en_US.UTF-8" or "de_DE.utf8@euro") names the
// UTF-8 code set.
bool locale_name_is_utf8(std::string_view name);

// Whether the locale of the environment is UTF-8.
bool locale_is_utf8(const EnvironmentLookup& getenv);
bool locale_is_utf8();

}  // namespace kelpday
