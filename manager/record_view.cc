// View: the records one at a time in a window, stepped with Grey + and -;
// S shows the record's prepared file in the screen viewer.
#include <cstdint>
#include <string>

#include "common/config.h"
#include "common/error.h"
#include "common/record.h"
#include "engine/agenda.h"
#include "engine/planner.h"
#include "kit/error_popup.h"
#include "kit/input.h"
#include "kit/keys.h"
#include "kit/window.h"
#include "manager/display_preview.h"
#include "manager/record_commands.h"
#include "manager/record_summary.h"
#include "manager/screen_viewer.h"

namespace kelpday {
namespace {

// The prepared file a record puts in place next: a rotation's next
// alternative, a move's or copy's .CLR (.B and .BBS in the plain form); a
// delete's display file, which it takes away.
class PreparedScreen : public ScreenSource {
 public:
  PreparedScreen(std::uint64_t index, const ScheduleRecord& r) : index_(index), record_(r) {}

  std::string title() override {
    const std::string leaf = leaf_name(file());
    return leaf + ": " + (record_.kind == 4 ? "deleted by #" : "prepared file of #") +
           std::to_string(index_) + " " + trimmed_name(record_.display_name) +
           (reason_.empty() ? "" : " (" + reason_ + ")");
  }
  std::string bytes() override {
    std::string bytes;
    reason_.clear();
    if (!read_screen_file(file(), bytes, reason_)) bytes.clear();
    return bytes;
  }
  bool step_day(int) override { return false; }
  void toggle_plain() override { plain_ = !plain_; }

 private:
  std::string file() const {
    const RunSettings settings = run_settings(config);
    const std::string& dir = record_.kind == 4 ? settings.display_path : settings.data_path;
    const std::string base =
        trimmed_name(record_.kind == 4 ? record_.display_name : record_.source_name);
    if (record_.kind == 1) {
      return dir + base + (plain_ ? ".B" : ".C") + std::to_string(record_.next_index);
    }
    return dir + base + (plain_ ? ".BBS" : ".CLR");
  }

  std::uint64_t index_;
  ScheduleRecord record_;
  bool plain_ = false;
  std::string reason_;
};

}  // namespace

void view_command() {
  if (record_count() == 0) {
    kit::error_popup("No Records in Data File.");
    return;
  }
  if (kit::window_open(6, 18, 14, 60, 2, 0x74, 0x71) == 0) error_exit(3);
  kit::window_shadow();
  kit::window_bottom_text("Grey +/- keys switch recs.", 1, 0x71);

  std::uint64_t position = 0;
  for (;;) {
    kit::window_clear(0x71);
    // A failed read shows what the buffer holds.
    record_read(position);
    kit::window_puts(record_summary(current_record));
    const kit::Key key = kit::read_key();
    if (key == kit::kKeyEsc) break;
    if (kit::key_char(key) == 's' || kit::key_char(key) == 'S') {
      PreparedScreen screen(position, current_record);
      view_screen(screen);
      continue;
    }
    // PgDn and PgUp stand in for the grey keys on terminals that send the
    // keypad's plus and minus as the main keyboard's.
    if (key == kit::kKeyGreyPlus || key == kit::kKeyPgDn) {
      if (record_read(position + 1) == 0) ++position;
    } else if (key == kit::kKeyGreyMinus || key == kit::kKeyPgUp) {
      if (position > 0) --position;
    }
  }
  kit::window_close();
}

}  // namespace kelpday
