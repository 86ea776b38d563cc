#include "manager/display_preview.h"

#include <optional>
#include <utility>

#include "commit/disk_probe.h"
#include "commit/first_run_day.h"
#include "commit/schedule_file.h"
#include "common/base_name.h"
#include "common/config.h"
#include "common/error.h"
#include "common/record.h"
#include "engine/agenda.h"
#include "engine/planner.h"
#include "engine/preview.h"
#include "kit/error_popup.h"
#include "kit/form.h"
#include "kit/help.h"
#include "kit/window.h"
#include "manager/record_picker.h"
#include "platform/file.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

constexpr int kPreviewHelp = 26;

std::string who(const DisplayPreview& p) {
  return "#" + std::to_string(*p.record) + " " + p.record_name + ", " + p.action + " on " +
         iso_date(*p.on);
}

}  // namespace

void PreviewScreens::foresee() {
  if (foreseen_) return;
  foreseen_ = true;
  content_.clear();
  const std::string shown = name_ + (plain_ ? ".BBS" : ".CLR");
  const std::string day = iso_date(date_);
  ScheduleRead read = read_schedule(data_file);
  if (!read.ok) {
    title_ = day + " " + shown + ": " + read.reason;
    return;
  }
  const RunSettings settings = run_settings(config);
  DiskProbe probe;
  const DisplayPreview p =
      preview_display_file(settings, std::move(read.records), settings.display_path + shown, first_,
                           day_number(date_) - day_number(first_) + 1, probe);
  if (!p.problem.empty()) {
    title_ = day + " " + p.problem;
  } else if (!p.exists) {
    title_ = day + " " + shown + (p.record ? " is gone: " + who(p) : " is not there");
  } else {
    content_ = p.content;
    if (p.record) {
      title_ = day + " " + leaf_name(p.content) + ": " + who(p);
    } else {
      title_ = day + " " + shown + " as it is: " +
               (p.named ? "no run up to " + day + " changes it" : "no record puts it in place");
    }
  }
}

std::string PreviewScreens::title() {
  foresee();
  return title_;
}

std::string PreviewScreens::bytes() {
  foresee();
  std::string bytes, reason;
  if (content_.empty()) return bytes;
  if (!read_screen_file(content_, bytes, reason)) title_ += " (" + reason + ")";
  return bytes;
}

bool PreviewScreens::step_day(int delta) {
  const long to = day_number(date_) + delta;
  if (to < day_number(first_) || to > day_number(first_) + kMaxPreviewDays) return false;
  date_ = add_days(date_, delta);
  foreseen_ = false;
  return true;
}

void preview_command(const Clock& clock) {
  const CivilDate first = first_run_day(clock.today());
  kit::help_push();
  kit::help_set_category(kPreviewHelp);
  if (kit::window_open(9, 18, 13, 61, 2, 0x74, 0x71) == 0) error_exit(3);
  kit::window_shadow();
  kit::window_bottom_text(" Blank name: choose a record ", 1, 0x71);
  kit::window_write_at(0, 1, "Display name:", 0x71);
  kit::window_write_at(1, 1, "Date:", 0x71);
  std::string name, date_text = iso_date(first);
  kit::Form form(0x0e, 0x1e);
  form.define({.row = 0,
               .col = 16,
               .buffer = &name,
               .mask = "FFFFFFFF",
               .conversion = kit::Conversion::kUpper,
               .help = kPreviewHelp});
  form.define({.row = 1,
               .col = 16,
               .buffer = &date_text,
               .mask = "FFFFFFFFFF",
               .keep_contents = true,
               .help = kPreviewHelp});
  std::optional<CivilDate> date;
  std::size_t field = 0;
  for (;;) {
    if (form.run(field, -1) != 0) break;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    date = parse_iso_date(date_text);
    const std::optional<std::string> bad =
        name.empty() ? std::nullopt : typed_base_name_reason(name);
    if (bad) {
      kit::error_popup("Display name: " + *bad);
      field = 0;
    } else if (!date || day_number(*date) < day_number(first) ||
               day_number(*date) > day_number(first) + kMaxPreviewDays) {
      kit::error_popup("Date: YYYY-MM-DD, from " + iso_date(first));
      date.reset();
      field = 1;
    } else {
      break;
    }
  }
  kit::window_close();
  if (date && name.empty()) {
    record_picker();
    if (picked_index >= 0 && record_read(static_cast<std::uint64_t>(picked_index)) == 0) {
      name = trimmed_name(current_record.display_name);
    }
    if (name.empty() || typed_base_name_reason(name)) date.reset();
  }
  if (date) {
    PreviewScreens screens(name, *date, first);
    view_screen(screens);
  }
  kit::help_pop();
}

}  // namespace kelpday
