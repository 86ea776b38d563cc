// kelpday --agenda --html: the agenda as one HTML page (html_page.h), a
// calendar of the screens callers will see.
//
// The records that never fire come first. Then a month grid (Sunday to
// Saturday) of each month the days touch, days outside them greyed, today
// marked: each day lists its actions in run order, as the text agenda
// tells them, and each action that puts a screen in place (the .CLR file,
// or the .BBS file of a record without one) is a link to that screen,
// laid out as a caller sees it further down the page. A file is laid out
// once, however many days it comes back; it is shown as it is now, which
// is what a run copies or moves.
//
// The page is written as the agenda is told: the grid day by day, then
// the screens.
//
//   CalendarPage page(text, from, days, today);
//   make_agenda(..., [&](const AgendaEntry& e) { page.add(e); flush_if_long(text); });
//   page.finish(text, flush_if_long);
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/agenda.h"
#include "platform/clock.h"

namespace kelpday {

class CalendarPage {
 public:
  // Appends the page's beginning to `text`.
  CalendarPage(std::string& text, const CivilDate& from, long days, const CivilDate& today);

  // Appends what an entry of the agenda adds (entries in the agenda's order).
  void add(std::string& text, const AgendaEntry& e);
  // Appends the rest of the grid and the screens; `block` is called after
  // each screen, for the caller to write out what `text` holds.
  void finish(std::string& text, const std::function<void()>& block);

 private:
  void end_never(std::string& text);
  void open_day(std::string& text, long day);
  void close_day(std::string& text);
  void advance_to(std::string& text, long day);
  int screen_of(const AgendaEntry& e);

  long first_, last_;            // the agenda's days (day numbers)
  long grid_first_, grid_last_;  // the whole months around them
  long today_;
  long day_;  // the open day's cell; grid_first_ - 1: none yet
  bool day_has_list_ = false;
  bool never_open_ = false;
  bool never_done_ = false;
  std::vector<std::string> screens_;  // the files laid out, by their number
  std::unordered_map<std::string, int> screen_numbers_;
  std::vector<int> plan_screens_;  // by plan number: its screen, -1 none, -2 not known
};

}  // namespace kelpday
