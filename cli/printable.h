// Text from a file or the command line made safe for a terminal line: every
// byte outside printable ASCII becomes '?'.
#pragma once

#include <string>

namespace kelpday {

inline std::string printable(std::string text) {
  for (char& c : text) {
    if (c < 0x20 || c > 0x7e) c = '?';
  }
  return text;
}

}  // namespace kelpday
