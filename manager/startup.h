// KELPDAY's frame: start-up, the screen that stays behind every command,
// Ctrl-Break, and the clean-up on every way out.
//
// run_manager is the full-screen manager: it takes the terminal, makes sure
// KELPDAY.CFG and KELPDAY.DAT are in place (the first-start form, an empty
// data file), builds the title line, backdrop, message and banner windows,
// defines help and runs the main menu. It ends the process through
// error_exit: 0 after Exit, Esc on the menu bar or Ctrl-Break. A fatal
// error, flashed on the status line, is also told on standard error once the
// terminal is given back, with the reason (fatal_report).
#pragma once

#include <string>

#include "kit/cursor.h"
#include "kit/window.h"
#include "platform/clock.h"

namespace kelpday {

// The program-wide state of the frame.
struct ManagerFrame {
  kit::CursorPos start_cursor;
  kit::WindowHandle backdrop = 0;
  kit::WindowHandle title = 0;
  kit::WindowHandle message = 0;
  kit::WindowHandle banner = 0;
  // The line of a fatal error, as the status display showed it.
  std::string fatal_line;
};
void manager_frame_reset();

// The title line at row 0 and the banner at row 23.
std::string title_line(const CivilDate& today);
std::string banner_line();

// What standard error says about a fatal error: its line and, for a file
// error (2), the file and the system's reason (`file_failure`, "NAME:
// reason", the error_exit's), for a windowing error (3) why no window could
// be opened, as
// "KELPDAY 2.20: File I/O Error: KDAT\WELCOME.C1: No such file or directory".
std::string fatal_report(const std::string& line, int code, const std::string& file_failure);

// Opens data_file for update once KELPDAY.CFG reads: the first-start form,
// under the title line of `today`, while the configuration cannot be read,
// an empty data file when it is missing (error 2 when it cannot be created).
void open_data_file(const CivilDate& today);

// Steps of start-up after the terminal is set up, up to and including the
// main menu's run and the final error_exit(0). Headless tests run it with
// scripted keys.
[[noreturn]] void manager_main(const Clock& clock);

// The whole manager on the terminal; returns only when the terminal cannot
// be used (status 3, the reason on standard error).
int run_manager(const Clock& clock);

}  // namespace kelpday
