// Preview: a display file as callers will see it on a date, in the screen
// viewer (screen_viewer.h). The sysop picks a record, or types a display
// name, and a date; the days up to it are foreseen as --preview foresees
// them (engine/preview.h), starting today, or tomorrow once today's run is
// made (commit/first_run_day.h). + and - step the date, P switches to the
// .BBS form.
//
//   preview_command(clock);             // the Data menu's Preview
//   PreviewScreens p("WELCOME", date, first_day);
//   p.title();   // "2028-01-01 WELC.C2: #0 WELCOME, rotate on 2027-12-31"
#pragma once

#include <cstddef>
#include <string>

#include "manager/screen_viewer.h"
#include "platform/clock.h"
#include "platform/screen_file.h"

namespace kelpday {

// The preview of NAME.CLR (NAME.BBS when plain) on a date, for the viewer.
class PreviewScreens : public ScreenSource {
 public:
  // `first`: the first day a run is still to come; the date never goes
  // before it, nor more than kMaxPreviewDays after it.
  PreviewScreens(std::string name, const CivilDate& date, const CivilDate& first)
      : name_(std::move(name)), date_(date), first_(first) {}

  std::string title() override;
  std::string bytes() override;
  bool step_day(int delta) override;
  void toggle_plain() override {
    plain_ = !plain_;
    foreseen_ = false;
  }
  const CivilDate& date() const { return date_; }

 private:
  void foresee();

  std::string name_;
  CivilDate date_;
  CivilDate first_;
  bool plain_ = false;
  bool foreseen_ = false;
  std::string title_;
  std::string content_;  // the DOS name of the file shown; empty: none
};

inline constexpr long kMaxPreviewDays = 3660;

void preview_command(const Clock& clock);

}  // namespace kelpday
