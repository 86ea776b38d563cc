#include "cli/calendar_page.h"

#include <algorithm>

#include "cli/html_page.h"
#include "platform/html_text.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

constexpr const char* kStyle =
    "body{margin:16px;background:#FFFFFF;color:#000000;font-family:sans-serif}\n"
    "h1{font-size:20px;margin:0 0 8px}\nh2{font-size:18px;margin:16px 0 4px}\n"
    "h3{font-size:15px;margin:12px 0 4px}\n"
    "table.month{border-collapse:collapse;table-layout:fixed;width:100%}\n"
    "table.month th{background:#333333;color:#FFFFFF;padding:2px;font-weight:normal}\n"
    "table.month td{border:1px solid #999999;vertical-align:top;padding:2px 4px;height:64px;"
    "font-size:12px;overflow-wrap:anywhere}\n"
    "table.month td.out{background:#E8E8E8;color:#888888}\n"
    "table.month td.today{background:#FFF4C0;outline:3px solid #CC0000;outline-offset:-3px}\n"
    ".day{font-weight:bold;font-size:14px}\n.today .day em{color:#CC0000;font-style:normal}\n"
    "td ul{margin:0;padding:0;list-style:none}\ntd li{margin:2px 0}\n"
    ".fails{color:#AA0000}\n.never li{color:#AA0000}\n"
    ".shot{margin:0 0 16px}\n.shot:target h3{background:#FFF4C0}\n"
    ".shot .file{color:#555555;font-weight:normal}\n";

// "#N NAME: action FILE + FILE", as the text agenda tells an entry.
void append_label(std::string& text, const AgendaEntry& e) {
  text += '#';
  text += std::to_string(e.record);
  text += ' ';
  append_html_text(text, e.display);
  text += ": ";
  text += e.action;
  for (std::size_t i = 0; i < e.files.size(); ++i) {
    text += i == 0 ? " " : " + ";
    append_html_text(text, e.files[i]);
  }
}

bool has_extension(const std::string& name, std::string_view ext) {
  if (name.size() < ext.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    const char c = name[name.size() - ext.size() + i];
    if ((c >= 'a' && c <= 'z' ? c - 32 : c) != ext[i]) return false;
  }
  return true;
}

}  // namespace

CalendarPage::CalendarPage(std::string& text, const CivilDate& from, long days,
                           const CivilDate& today)
    : first_(day_number(from)), last_(first_ + days - 1), today_(day_number(today)) {
  const CivilDate last = date_of_day_number(last_);
  grid_first_ = day_number(make_date(from.year, from.month, 1));
  grid_last_ = day_number(make_date(last.year, last.month, days_in_month(last.year, last.month)));
  day_ = grid_first_ - 1;
  const std::string title = "What callers will see, " + iso_date(from) + " to " + iso_date(last);
  append_page_head(text, title, kStyle);
  text += "<h1>";
  append_html_text(text, title);
  text +=
      "</h1>\n<p>What daily runs will put in place, day by day, foreseen from the schedule "
      "and the files as they are. An action that puts a screen in place links to it.</p>\n";
}

void CalendarPage::end_never(std::string& text) {
  if (never_done_) return;
  never_done_ = true;
  if (never_open_) text += "</ul>\n</section>\n";
}

void CalendarPage::open_day(std::string& text, long day) {
  const CivilDate date = date_of_day_number(day);
  if (date.day == 1) {
    text += "<section class=\"month\">\n<h2>";
    text += kMonths[date.month - 1];
    text += ' ';
    text += std::to_string(date.year);
    text += "</h2>\n<table class=\"month\">\n<tr>";
    for (const char* w : kWeekdays) {
      text += "<th>";
      text += w;
      text += "</th>";
    }
    text += "</tr>\n<tr>";
    for (int w = 0; w < date.weekday; ++w) text += "<td class=\"out\"></td>";
  } else if (date.weekday == 0) {
    text += "</tr>\n<tr>";
  }
  const bool out = day < first_ || day > last_;
  text += "<td id=\"d";
  text += iso_date(date);
  text += '"';
  if (day == today_) {
    text += " class=\"today\"";
  } else if (out) {
    text += " class=\"out\"";
  }
  text += "><div class=\"day\">";
  text += std::to_string(date.day);
  if (day == today_) text += " <em>today</em>";
  text += "</div>";
  day_has_list_ = false;
}

void CalendarPage::close_day(std::string& text) {
  if (day_has_list_) text += "</ul>";
  text += "</td>";
  const CivilDate date = date_of_day_number(day_);
  if (date.day == days_in_month(date.year, date.month)) {
    for (int w = date.weekday + 1; w < 7; ++w) text += "<td class=\"out\"></td>";
    text += "</tr>\n</table>\n</section>\n";
  }
}

void CalendarPage::advance_to(std::string& text, long day) {
  end_never(text);
  while (day_ < day) {
    if (day_ >= grid_first_) close_day(text);
    open_day(text, ++day_);
  }
}

int CalendarPage::screen_of(const AgendaEntry& e) {
  if (plan_screens_.size() < e.plans) plan_screens_.resize(e.plans, -2);
  int& known = plan_screens_[e.plan];
  if (known != -2 && e.same_outcome) return known;
  // The prepared file that becomes the .CLR display file, else the .BBS one.
  const Step* shown = nullptr;
  for (const Step& s : e.outcome->steps) {
    if ((s.kind != StepKind::copy && s.kind != StepKind::move) || s.result != StepResult::planned) {
      continue;
    }
    if (has_extension(s.target, ".CLR")) {
      shown = &s;
      break;
    }
    if (shown == nullptr && has_extension(s.target, ".BBS")) shown = &s;
  }
  known = -1;
  if (shown != nullptr) {
    const auto [it, fresh] =
        screen_numbers_.try_emplace(shown->source, static_cast<int>(screens_.size()));
    if (fresh) screens_.push_back(shown->source);
    known = it->second;
  }
  return known;
}

void CalendarPage::add(std::string& text, const AgendaEntry& e) {
  if (!e.date) {
    if (!never_open_) {
      text += "<section class=\"never\">\n<h2>Records that never fire</h2>\n<ul>\n";
      never_open_ = true;
    }
    text += "<li>#";
    text += std::to_string(e.record);
    text += ' ';
    append_html_text(text, e.display);
    text += ": ";
    append_html_text(text, e.problem);
    text += "</li>\n";
    return;
  }
  advance_to(text, day_number(*e.date));
  if (!day_has_list_) {
    text += "<ul>";
    day_has_list_ = true;
  }
  const int screen = e.outcome != nullptr ? screen_of(e) : -1;
  text += e.fails ? "<li class=\"fails\">" : "<li>";
  if (screen >= 0) {
    text += "<a href=\"#s";
    text += std::to_string(screen);
    text += "\">";
  }
  append_label(text, e);
  if (screen >= 0) text += "</a>";
  if (e.last_rotation) {
    text += " (last rotated ";
    text += iso_date(*e.last_rotation);
    text += ')';
  }
  if (!e.problem.empty()) {
    text += e.fails ? ": fails: " : ": ";
    append_html_text(text, e.problem);
  }
  text += "</li>";
}

void CalendarPage::finish(std::string& text, const std::function<void()>& block) {
  advance_to(text, grid_last_);
  close_day(text);
  if (!screens_.empty()) text += "<section class=\"screens\">\n<h2>Screens</h2>\n";
  std::string reason;
  for (std::size_t i = 0; i < screens_.size(); ++i) {
    const std::string& name = screens_[i];
    text += "<div class=\"shot\" id=\"s";
    text += std::to_string(i);
    text += "\"><h3>";
    append_html_text(text, leaf_name(name));
    text += " <span class=\"file\">";
    append_html_text(text, name);
    text += "</span></h3>\n";
    if (!append_file_screen(text, name, reason)) {
      text += "<p class=\"fails\">cannot read ";
      append_html_text(text, reason);
      text += "</p>\n";
    }
    text += "</div>\n";
    block();
  }
  if (!screens_.empty()) text += "</section>\n";
  append_page_end(text);
}

}  // namespace kelpday
