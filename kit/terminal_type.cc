/*
 * Loads a type's terminfo entry with setupterm, checks its capabilities and answers with the
 * reason it cannot be used, or nullopt.
 */
#include "kit/terminal_type.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace kelpday::kit {

std::optional<std::string> terminal_type_problem(const std::string& type, int fd) {
  const std::string named = "the terminal type " + type;
  int err = 0;
  // With err given, setupterm reports instead of printing and exiting.
  if (setupterm(type.c_str(), fd, &err) != OK) {
    return err == 0 ? named + " is unknown" : named + " has no terminfo description";
  }
  const char* cup = tigetstr(const_cast<char*>("cup"));
  const bool places_cursor = cup != nullptr && cup != reinterpret_cast<const char*>(-1) &&
                             tigetflag(const_cast<char*>("hc")) <= 0 &&
                             tigetflag(const_cast<char*>("gn")) <= 0;
  // cup belongs to the loaded entry, so it is tested before the entry is freed here, ahead of both
  // returns.
  del_curterm(cur_term);
  if (!places_cursor) return named + " cannot place the cursor";
  return std::nullopt;
}

}  // namespace kelpday::kit
