// The --version text of the three programs, in the GNU form: name and
// version, copyright, licence.
#pragma once

#include <string>
#include <string_view>

namespace kelpday {

inline std::string version_text(std::string_view program) {
  return std::string(program) +
         " (KELPDAY) 2.20\n"
         "Copyright (c) The KELPDAY developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace kelpday
