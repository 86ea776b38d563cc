// View: the records one at a time in a window, stepped with Grey + and -.
#include <cstdint>

#include "common/error.h"
#include "common/record.h"
#include "kit/error_popup.h"
#include "kit/input.h"
#include "kit/keys.h"
#include "kit/window.h"
#include "manager/record_commands.h"
#include "manager/record_summary.h"

namespace kelpday {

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
