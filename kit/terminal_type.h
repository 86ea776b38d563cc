// Whether a terminal type can show the kit's screen, asked of terminfo
// before ncurses is set up on it: a type terminfo does not know, or one
// that cannot place the cursor (dumb, a printing terminal), would leave a
// blank screen.
//
//   if (auto why = terminal_type_problem("dumb", fd)) refuse(*why);
//   // "the terminal type dumb cannot place the cursor"
#pragma once

#include <optional>
#include <string>

namespace kelpday::kit {

// nullopt when the type can be used; fd is the terminal's output.
std::optional<std::string> terminal_type_problem(const std::string& type, int fd);

}  // namespace kelpday::kit
