#include "manager/startup.h"

#include <cerrno>
#include <cstdio>

#include "common/config.h"
#include "common/error.h"
#include "common/record.h"
#include "help/help_window.h"
#include "kit/date_text.h"
#include "kit/error_popup.h"
#include "kit/input.h"
#include "kit/menu.h"
#include "kit/status.h"
#include "kit/status_display.h"
#include "kit/terminal.h"
#include "manager/config_screen.h"
#include "manager/main_menu.h"
#include "manager/schedule_change.h"
#include "platform/file.h"
#include "platform/file_operations.h"

namespace kelpday {
namespace {

constexpr const char* kProgramName = "KELPDAY 2.20";
constexpr const char* kLogFile = "KELPDAY.LOG";

ManagerFrame g_frame;

kit::WindowHandle open_or_fail(int top, int left, int bottom, int right, int border,
                               std::uint8_t border_attr, std::uint8_t attr) {
  const kit::WindowHandle w = kit::window_open(top, left, bottom, right, border, border_attr, attr);
  if (w == 0) error_exit(3);
  return w;
}

void open_main_windows(const CivilDate& today) {
  ManagerFrame& f = g_frame;
  f.backdrop = open_or_fail(0, 0, 24, 79, 5, 0x71, 0x71);
  kit::window_fill(0, 0, 24, 79, 0xB2, 0x71);
  f.title = open_or_fail(0, 0, 0, 79, 5, 0x70, 0x70);
  kit::window_puts(title_line(today));
  f.message = open_or_fail(23, 0, 24, 79, 5, 0x71, 0x71);
  f.banner = open_or_fail(23, 0, 24, 79, 5, 0, 0x70);
  kit::window_puts(banner_line());
}

// The help window fills rows 1-22, under the title line and over the banner.
void place_help_window() {
  kit::window_move(1, 0);
  kit::window_resize(22, 79);
}

void define_manager_help() {
  define_help({.file = "KELPDAY.HLP",
               .hot_key = kit::kKeyF1,
               .window_attr = 0x1b,
               .text_attr = 0x1b,
               .xref_attr = 0x1f,
               .bar_attr = 0x71,
               .open_hook = place_help_window});
}

std::string centred(std::string_view text, std::size_t width) {
  std::string s((width - text.size()) / 2, ' ');
  s += text;
  return s;
}

// 0 both files in place (data_file open for update), 1 KELPDAY.CFG cannot
// be read, 2 KELPDAY.DAT cannot be opened.
int startup_check() {
  if (!config_read()) return 1;
  if (!data_file_open_update()) return 2;
  return 0;
}

// The clean-up hook: every window closed, the data file closed, the cursor
// shown again where it was at start; then the terminal given back and a
// fatal error told on standard error, where it stays readable.
void manager_cleanup() {
  kit::window_close_all();
  data_file.close();
  kit::cursor_show();
  kit::cursor_set(g_frame.start_cursor.row, g_frame.start_cursor.col);
  kit::refresh();
  kit::terminal_end();
  if (!g_frame.fatal_line.empty()) {
    const std::string report =
        fatal_report(g_frame.fatal_line, error_state().exit_code, error_state().exit_reason);
    std::fprintf(stderr, "%s\n", report.c_str());
  }
}

// error_init with the manager's values.
void manager_error_init() {
  error_init(
      kProgramName, kLogFile, manager_cleanup,
      [](const std::string& line) {
        g_frame.fatal_line = line;
        kit::status_display(line, g_frame.message, g_frame.banner);
      },
      1, 3, kKelpdayMessages);
}

// What Ctrl-Break runs: the popup, then error_exit with code 0.
void ctrl_break() {
  kit::error_popup("Ctrl-Break Pressed, Exiting.");
  error_exit(0);
}

// Makes KELPDAY.DAT empty when it is not there, under the lock. Fails when
// it is there but cannot be opened (it is never emptied), or cannot be made.
IoResult<> create_missing_data_file() {
  if (data_file.error() != ENOENT) return data_file.failure();
  ScheduleLock lock;
  if (lock.acquire(kManagerLockWait) != ScheduleLock::Status::held) {
    return IoFailure{kLockFileName, 0, lock.report(0)};
  }
  // Another program may have made it meanwhile.
  if (file_exists(kDataFileName)) return {};
  return data_file_create_empty();
}

}  // namespace

void manager_frame_reset() { g_frame = ManagerFrame{}; }

std::string fatal_report(const std::string& line, int code, const std::string& file_failure) {
  std::string reason;
  if (code == 2) {
    reason = file_failure;
  } else if (code == 3) {
    reason = kit::window_too_small_reason();
  }
  return reason.empty() ? line : line + ": " + reason;
}

std::string title_line(const CivilDate& today) {
  // The date in the middle, the help hint at the right end.
  std::string line = kProgramName;
  const std::string date = "Date: " + kit::date_text(today);
  line.resize(40 - date.size() / 2, ' ');
  line += date;
  line.resize(72, ' ');
  line += "F1=Help";
  return line;
}

std::string banner_line() { return centred("KELPDAY Version 2.20", 80); }

void open_data_file(const CivilDate& today) {
  while (true) {
    const int check = startup_check();
    if (check == 0) return;
    if (check == 1) {
      manager_error_init();
      // F1 works on the first-start form as everywhere else, and the title
      // line above the form says so; the main screen is built afterwards.
      define_manager_help();
      const kit::WindowHandle title = open_or_fail(0, 0, 0, 79, 5, 0x70, 0x70);
      kit::window_puts(title_line(today));
      first_start_config();
      kit::window_activate(title);
      kit::window_close();
      continue;
    }
    if (const IoResult<> made = create_missing_data_file(); !made) {
      // Error reporting may not be set up yet: the reason goes to standard
      // error once the terminal is given back.
      if (error_state().prefix.empty() && kit::terminal_active()) {
        kit::terminal_end();
        std::fprintf(stderr, "kelpday: %s\n", made.failure().message().c_str());
      }
      error_exit(2, made.failure());
    }
  }
}

void manager_main(const Clock& clock) {
  g_frame.start_cursor = kit::cursor_get();
  kit::cursor_hide();
  kit::set_break_hook(ctrl_break);
  // Printer faults clear printer_ok where the printer output fails (see
  // platform/printer.h); no prompt ever reaches the screen.
  if (kit::terminal_has_mouse()) kit::set_mouse_level(3);
  open_data_file(clock.today());
  manager_error_init();
  // The sysop's "Log File On" answer switches the log.
  error_set_log_switch(config.log_on != 0 ? 1 : 0);
  open_main_windows(clock.today());
  define_manager_help();
  kit::Menu bar = build_main_menu(main_menu_actions(clock));
  const int r = kit::menu_run(bar);
  if (r != 0 && r != kit::kEscape) error_exit(3);
  error_exit(0);
}

int run_manager(const Clock& clock) {
  if (kit::terminal_start() != 0) {
    // Before error reporting is set up: nothing is logged.
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, kKelpdayMessages[3].c_str(),
                 kit::terminal_failure().c_str());
    return 3;
  }
  manager_main(clock);
}

}  // namespace kelpday
