// A real program in an emulated terminal, for end-to-end tests.
//
// Terminal starts a program in a pseudo-terminal (80 x 25 by default) and
// feeds everything it writes to libvterm, so a test types keys and reads the
// characters, colours and cursor of the emulated screen:
//
//   Terminal t({"build/bin/kelpday"}, {.cwd = dir});
//   ASSERT_TRUE(t.wait_for_text("F1=Help"));
//   t.send(keys::kEnter);
//   t.settle();
//   EXPECT_EQ(t.row(1).substr(0, 6), "Config");
//   EXPECT_EQ(t.wait_exit(), 0);
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;
struct termios;

namespace kelpday::testing {

struct TerminalOptions {
  std::string cwd{};  // empty: the test's own directory
  // "NAME=value" set in the program's environment, "NAME" removed from it.
  // LC_ALL is C.UTF-8 unless set here.
  std::vector<std::string> env{};
  int rows = 25;
  int cols = 80;
  std::string term{"xterm-256color"};
};

struct CellInfo {
  char32_t ch = U' ';
  int fg = -1;  // palette index 0-255, -1 default, -2 direct RGB
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool blink = false;
};

class Terminal {
 public:
  explicit Terminal(std::vector<std::string> argv, TerminalOptions opts = {});
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Types bytes at the program's terminal.
  void send(std::string_view bytes);
  // Reads what the program wrote, for up to timeout_ms; returns whether
  // anything came.
  bool pump(int timeout_ms);
  // Waits until text shows anywhere on the screen.
  bool wait_for_text(std::string_view text, int timeout_ms = 5000);
  // Waits until text no longer shows anywhere on the screen.
  bool wait_for_no_text(std::string_view text, int timeout_ms = 5000);
  // Waits until the program has written nothing for quiet_ms.
  void settle(int quiet_ms = 150, int timeout_ms = 5000);

  // A row as UTF-8 text, trailing blanks kept (cols characters).
  std::string row(int r) const;
  // All rows joined by '\n'.
  std::string screen_text() const;
  CellInfo cell(int r, int c) const;
  std::pair<int, int> cursor() const;  // row, column
  bool cursor_visible() const { return cursor_visible_; }
  // Whether the program has switched to the alternate screen.
  bool alt_screen() const { return alt_screen_; }
  // Whether the terminal's line modes (echo, line editing, CR and NL
  // mapping) are those it had when the program started.
  bool modes_restored() const;

  // Changes the terminal's size (SIGWINCH to the program).
  void resize(int rows, int cols);
  // Sends a signal to the program.
  void signal(int sig);

  bool running();
  // Exit status, 128 + signal for a killed program, -1 on timeout.
  int wait_exit(int timeout_ms = 5000);
  pid_t pid() const { return pid_; }

 private:
  friend struct TerminalCallbacks;
  void feed(const char* bytes, std::size_t n);
  void reap(int options);

  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  bool exited_ = false;
  int rows_;
  int cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursor_visible_ = true;
  bool alt_screen_ = false;
  std::unique_ptr<struct termios> start_modes_;
};

// UTF-8 encoding of one code point.
std::string utf8(char32_t c);

}  // namespace kelpday::testing
