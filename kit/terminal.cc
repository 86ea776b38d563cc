#include "kit/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

#include "kit/state.h"
#include "kit/terminal_keys.h"

namespace kelpday::kit {
namespace {

std::unique_ptr<Renderer> g_renderer;
std::unique_ptr<TerminalKeys> g_keys;
std::string g_failure;
termios g_saved_modes;
bool g_have_modes = false;
bool g_exit_registered = false;

// What a signal handler writes to give the terminal back: it may not call
// ncurses, so the bytes are put together at start.
char g_restore[512];
std::size_t g_restore_len = 0;

volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_interrupted = 0;
// The handlers of SIGINT and SIGWINCH write a byte here, so that a signal
// that comes between two key waits still wakes the next one.
int g_wake[2] = {-1, -1};

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
struct sigaction g_old_fatal[sizeof kFatalSignals / sizeof kFatalSignals[0]];
struct sigaction g_old_int, g_old_winch;

void add_restore(const char* s) {
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  std::size_t n = std::strlen(s);
  if (g_restore_len + n >= sizeof g_restore) return;
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): written by length, no end mark
  std::memcpy(g_restore + g_restore_len, s, n);
  g_restore_len += n;
}

// The cursor-show sequence, sent again after leaving the alternate screen:
// terminals that take the cursor's visibility back from the last cursor save
// (ncurses saves it, hidden, around scrolling) would leave it hidden.
char g_show_cursor[32];

void build_restore() {
  g_restore_len = 0;
  add_restore(tigetstr(const_cast<char*>("sgr0")));
  add_restore("\033[?1000l\033[?1002l\033[?1006l");
  add_restore(tigetstr(const_cast<char*>("rmkx")));
  add_restore(tigetstr(const_cast<char*>("cnorm")));
  add_restore(tigetstr(const_cast<char*>("rmcup")));
  add_restore(tigetstr(const_cast<char*>("cnorm")));
  g_show_cursor[0] = '\0';
  const char* cnorm = tigetstr(const_cast<char*>("cnorm"));
  if (cnorm != nullptr && cnorm != reinterpret_cast<const char*>(-1) &&
      std::strlen(cnorm) < sizeof g_show_cursor)
    std::strcpy(g_show_cursor, cnorm);
}

void restore_from_signal() {
  if (g_restore_len > 0) {
    ssize_t ignored = write(STDOUT_FILENO, g_restore, g_restore_len);
    (void)ignored;
  }
  if (g_have_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
}

extern "C" void on_fatal(int sig) {
  restore_from_signal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void wake_key_wait() {
  if (g_wake[1] < 0) return;
  const int saved = errno;
  ssize_t ignored = write(g_wake[1], "s", 1);  // a full pipe wakes the wait already
  (void)ignored;
  errno = saved;
}

extern "C" void on_interrupt(int) {
  g_interrupted = 1;
  wake_key_wait();
}
extern "C" void on_resize(int) {
  g_resized = 1;
  wake_key_wait();
}

void close_wake_pipe() {
  for (int& fd : g_wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

void install_handlers() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_fatal;
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &sa, &g_old_fatal[i]);
  sa.sa_handler = on_interrupt;  // no SA_RESTART: the key wait wakes up
  sigaction(SIGINT, &sa, &g_old_int);
  sa.sa_handler = on_resize;
  sigaction(SIGWINCH, &sa, &g_old_winch);
}

void remove_handlers() {
  for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
    sigaction(kFatalSignals[i], &g_old_fatal[i], nullptr);
  sigaction(SIGINT, &g_old_int, nullptr);
  sigaction(SIGWINCH, &g_old_winch, nullptr);
}

void take_resize() {
  g_resized = 0;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    g_renderer->resize(ws.ws_row, ws.ws_col, kit_state().screen);
}

bool on_signal(Event& e) {
  if (g_resized) take_resize();
  if (g_interrupted) {
    g_interrupted = 0;
    e = Event{.key = kKeyCtrlBreak};
    return true;
  }
  return false;
}

void end_at_exit() { terminal_end(); }

}  // namespace

int terminal_start(const RendererOptions& options) {
  if (g_renderer) return 0;
  g_failure.clear();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    g_failure = "the screen needs a terminal, and standard input and output are not one";
    return 1;
  }
  std::setlocale(LC_CTYPE, "");
  g_have_modes = tcgetattr(STDIN_FILENO, &g_saved_modes) == 0;
  auto renderer = std::make_unique<Renderer>(options);
  if (!renderer->ok()) {
    g_failure = renderer->reason();
    renderer.reset();
    // ncurses may have set its modes before the terminal was refused.
    if (g_have_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
    return 1;
  }
  g_renderer = std::move(renderer);
  build_restore();
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  install_handlers();
  // The kit state must outlive the exit handler, so it is made first.
  KitState& s = kit_state();
  if (!g_exit_registered) {
    std::atexit(end_at_exit);
    g_exit_registered = true;
  }
  g_keys = std::make_unique<TerminalKeys>(STDIN_FILENO);
  g_keys->on_signal = on_signal;
  g_keys->wake_fd = g_wake[0];
  g_keys->on_hangup = [] { std::raise(SIGHUP); };
  g_keys->hold = [] { return g_renderer && !g_renderer->big_enough(); };
  g_keys->place_mouse = [](Event& e) {
    if (!g_renderer) return;
    e.row -= g_renderer->top();
    e.col -= g_renderer->left();
  };

  s.display = g_renderer.get();
  s.keys = g_keys.get();
  s.mouse_changed = [](int level) {
    if (g_renderer) g_renderer->set_mouse(level);
  };
  if (s.mouse_level > 0) g_renderer->set_mouse(s.mouse_level);
  g_renderer->update(s.screen);
  return 0;
}

void terminal_end() {
  if (!g_renderer) return;
  KitState& s = kit_state();
  if (s.display == g_renderer.get()) s.display = nullptr;
  if (s.keys == g_keys.get()) s.keys = nullptr;
  s.mouse_changed = nullptr;
  g_keys.reset();
  g_renderer.reset();  // leaves the alternate screen
  if (g_show_cursor[0] != '\0') {
    ssize_t ignored = write(STDOUT_FILENO, g_show_cursor, std::strlen(g_show_cursor));
    (void)ignored;
  }
  if (g_have_modes) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_modes);
  remove_handlers();
  close_wake_pipe();
}

const std::string& terminal_failure() { return g_failure; }

bool terminal_active() { return g_renderer != nullptr; }

bool terminal_has_mouse() { return g_renderer && g_renderer->has_mouse(); }

TerminalSuspended::TerminalSuspended() {
  if (!g_renderer) return;
  g_renderer->update(kit_state().screen);
  g_renderer->suspend();
}

TerminalSuspended::~TerminalSuspended() {
  if (!g_renderer) return;
  // A Ctrl-C typed while the child ran was the child's.
  g_interrupted = 0;
  g_renderer->resume(kit_state().screen);
}

}  // namespace kelpday::kit
