#include "tests/harness/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kelpday::testing {

namespace {

using Clock = std::chrono::steady_clock;

int ms_since(Clock::time_point t) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

int colour_index(const VTermColor& c, bool fg) {
  // Tested first, because a default colour can also carry an indexed or RGB value.
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;
}

}  // namespace

// A friend of Terminal, so that a plain function which the C library can call may set private
// members. user is the Terminal given to vterm_screen_set_callbacks.
struct TerminalCallbacks {
  static int settermprop(VTermProp prop, VTermValue* val, void* user) {
    auto* t = static_cast<Terminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) t->cursor_visible_ = val->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) t->alt_screen_ = val->boolean != 0;
    return 1;
  }
};

// The entries are positional and must keep the order of libvterm's struct.
static const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,  // damage
    nullptr,  // moverect
    nullptr,  // movecursor
    TerminalCallbacks::settermprop,
    nullptr,  // bell
    nullptr,  // resize
    nullptr,  // sb_pushline
    nullptr,  // sb_popline
};

std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+2500 shows the split: 0xE0 | 0x2 is E2, 0x80 | 0x14 is 94 and 0x80 | 0x00 is 80.
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

Terminal::Terminal(std::vector<std::string> argv, TerminalOptions opts)
    : rows_(opts.rows), cols_(opts.cols) {
  if (argv.empty()) throw std::invalid_argument("Terminal: no program");
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  // Lets libvterm keep a second buffer, so that the alternate screen does not overwrite the main
  // one.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(cols_);
  // The modes of a new pseudo-terminal, which the program starts with.
  int probe_master = -1, probe_slave = -1;
  struct termios modes {};
  if (openpty(&probe_master, &probe_slave, nullptr, nullptr, nullptr) == 0) {
    tcgetattr(probe_slave, &modes);
    close(probe_master);
    close(probe_slave);
  }
  // Taken from a throwaway pair and handed to forkpty, so modes_restored() compares with exactly
  // what the program was given. Reading them after the fork would race with the program's own
  // changes.
  start_modes_ = std::make_unique<struct termios>(modes);
  pid_ = forkpty(&master_, nullptr, start_modes_.get(), &ws);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  // The child leaves this block only through execvp or _exit, so it never goes on into the test's
  // code. As in a shell, 127 means that the program could not be started; 126 means that the
  // directory could not be entered.
  if (pid_ == 0) {
    if (!opts.cwd.empty() && chdir(opts.cwd.c_str()) != 0) _exit(126);
    setenv("TERM", opts.term.c_str(), 1);
    // A UTF-8 locale: the emulator decodes UTF-8, and elsewhere ncurses may
    // use sequences that this libvterm does not know.
    setenv("LC_ALL", "C.UTF-8", 1);
    // Applied after TERM and LC_ALL, so an entry can override both. The split is at the first '=':
    // "A=b=c" sets A to "b=c".
    for (const std::string& kv : opts.env) {
      auto eq = kv.find('=');
      if (eq == std::string::npos) {
        unsetenv(kv.c_str());
      } else {
        setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
      }
    }
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // Without O_NONBLOCK, send() could hang on a program that is not reading.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Terminal::~Terminal() {
  // Once reaped, the process id may belong to another process, so it must not be killed.
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    reap(0);
  }
  if (master_ >= 0) close(master_);
  if (vt_) vterm_free(vt_);
}

void Terminal::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        // The program may itself be stuck writing to a full terminal. Reading its output lets it
        // get back to its input.
        pump(10);
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void Terminal::feed(const char* bytes, std::size_t n) {
  vterm_input_write(vt_, bytes, n);
  // Answers to the program's queries (cursor position, device attributes).
  char out[256];
  std::size_t m;
  while ((m = vterm_output_read(vt_, out, sizeof out)) > 0) send(std::string_view(out, m));
}

bool Terminal::pump(int timeout_ms) {
  bool got = false;
  auto start = Clock::now();
  for (;;) {
    int left = timeout_ms - ms_since(start);
    if (left < 0) left = 0;
    struct pollfd p {
      master_, POLLIN, 0
    };
    int r = poll(&p, 1, got ? 0 : left);
    if (r <= 0) break;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program has gone
    feed(buf, static_cast<std::size_t>(n));
    got = true;
  }
  return got;
}

bool Terminal::wait_for_text(std::string_view text, int timeout_ms) {
  auto start = Clock::now();
  for (;;) {
    if (screen_text().find(text) != std::string::npos) return true;
    int left = timeout_ms - ms_since(start);
    if (left <= 0) return false;
    // The program is checked only when nothing came, so output left by one that has exited is
    // still read first. After the exit the text cannot appear any more, and the wait ends early.
    if (!pump(left < 50 ? left : 50) && !running()) {
      return screen_text().find(text) != std::string::npos;
    }
  }
}

bool Terminal::wait_for_no_text(std::string_view text, int timeout_ms) {
  auto start = Clock::now();
  for (;;) {
    if (screen_text().find(text) == std::string::npos) return true;
    int left = timeout_ms - ms_since(start);
    if (left <= 0) return false;
    pump(left < 50 ? left : 50);
  }
}

void Terminal::settle(int quiet_ms, int timeout_ms) {
  auto start = Clock::now();
  while (ms_since(start) < timeout_ms) {
    // Each pump that reads something starts a new quiet period. The time limit ends the wait too,
    // without telling the caller.
    if (!pump(quiet_ms)) return;
  }
}

CellInfo Terminal::cell(int r, int c) const {
  CellInfo info;
  VTermScreenCell vc;
  VTermPos pos{r, c};
  // A position outside the screen gives the default blank cell.
  if (!vterm_screen_get_cell(screen_, pos, &vc)) return info;
  // An empty cell holds 0 and is shown as a space, which keeps the columns of row() aligned. Only
  // the first code point of a cell is kept, without combining marks.
  info.ch = vc.chars[0] ? static_cast<char32_t>(vc.chars[0]) : U' ';
  info.fg = colour_index(vc.fg, true);
  info.bg = colour_index(vc.bg, false);
  info.bold = vc.attrs.bold;
  info.reverse = vc.attrs.reverse;
  info.blink = vc.attrs.blink;
  return info;
}

std::string Terminal::row(int r) const {
  std::string s;
  for (int c = 0; c < cols_; ++c) s += utf8(cell(r, c).ch);
  return s;
}

std::string Terminal::screen_text() const {
  std::string s;
  for (int r = 0; r < rows_; ++r) {
    // Text that wraps to the next row has this line break inside it, so wait_for_text() does not
    // find it as one piece.
    if (r) s += '\n';
    s += row(r);
  }
  return s;
}

std::pair<int, int> Terminal::cursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row, pos.col};
}

void Terminal::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator changes size before the program is told, so the redraw already meets the new
  // size.
  vterm_set_size(vt_, rows, cols);
  struct winsize ws {};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH
}

bool Terminal::modes_restored() const {
  struct termios now {};
  // On Linux the master side reports the modes of the program's side.
  if (tcgetattr(master_, &now) != 0) return false;
  return now.c_iflag == start_modes_->c_iflag && now.c_oflag == start_modes_->c_oflag &&
         now.c_lflag == start_modes_->c_lflag;
}

void Terminal::signal(int sig) {
  if (!exited_) kill(pid_, sig);
}

void Terminal::reap(int options) {
  if (exited_) return;
  int st = 0;
  pid_t r = waitpid(pid_, &st, options);
  // With WNOHANG, waitpid returns 0 while the program runs, and nothing changes here.
  if (r == pid_) {
    exited_ = true;
    // A program killed by SIGKILL (9) gives 128 + 9 = 137.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
}

bool Terminal::running() {
  reap(WNOHANG);
  return !exited_;
}

int Terminal::wait_exit(int timeout_ms) {
  auto start = Clock::now();
  while (running()) {
    if (ms_since(start) >= timeout_ms) return -1;
    // Keeps reading while it waits, since a program blocked on a full terminal would never exit.
    pump(20);
  }
  // Picks up what was written just before the exit, so the screen can be checked afterwards.
  pump(0);
  return status_;
}

}  // namespace kelpday::testing
