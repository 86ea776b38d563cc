#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/fd_write.h"

extern char** environ;

namespace kelpday {

std::uint16_t printer_ok = 1;

namespace {

// Writes all bytes to fd. A pipe whose reader has gone gives EPIPE instead
// of ending the program with SIGPIPE: the signal is blocked for the write
// and a SIGPIPE it raised is taken off again.
bool write_to_printer(int fd, std::string_view bytes) {
  sigset_t pipe_set;
  sigset_t old_mask;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

  int err = 0;
  const bool ok = write_all(fd, bytes.data(), bytes.size(), err) == bytes.size();

  if (!ok && err == EPIPE && !was_pending) {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_set, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  return ok;
}

// A file or device, opened for appending.
class PathPort final : public PrinterPort {
 public:
  explicit PathPort(const std::string& path) : path_(path) {
    // O_NONBLOCK only for the open: a FIFO without a reader fails at once
    // instead of holding the screen; the writes themselves block as usual.
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd_ < 0) fail(errno);
    if (fd_ >= 0) {
      int flags = ::fcntl(fd_, F_GETFL);
      if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
  }
  ~PathPort() override { finish(); }

  bool write(std::string_view bytes) override {
    if (fd_ < 0) return false;
    if (write_to_printer(fd_, bytes)) return true;
    fail(errno);
    return false;
  }

  bool finish() override {
    if (done_) return result_;
    done_ = true;
    result_ = fd_ >= 0 && ::close(fd_) == 0;
    if (fd_ >= 0 && !result_) fail(errno);
    fd_ = -1;
    return result_;
  }

  std::string failure() const override { return failure_; }

 private:
  // Keeps the first reason.
  void fail(int err) {
    if (failure_.empty()) failure_ = path_ + ": " + std::strerror(err);
  }
  std::string path_;
  std::string failure_;
  int fd_ = -1;
  bool done_ = false;
  bool result_ = false;
};

// Waits up to wait_ms for the child to end. true with its status when it
// ended, false when it still runs.
bool wait_child(pid_t pid, int wait_ms, int& status) {
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    int rc;
    while ((rc = ::poll(&p, 1, wait_ms)) < 0 && errno == EINTR) {
    }
    ::close(pidfd);
    if (rc == 0) return false;
  } else {
    // Without pidfds: look every 10 ms.
    for (int waited = 0;; waited += 10) {
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) return true;
      if (r < 0 && errno != EINTR) return false;
      if (waited >= wait_ms) return false;
      const timespec tick{0, 10'000'000};
      ::nanosleep(&tick, nullptr);
    }
  }
  pid_t r;
  while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  return r == pid;
}

// Print commands that were still busy when their print ended: reaped once
// they are done, at the next print, so none is left behind as a zombie.
std::vector<pid_t>& busy_commands() {
  static std::vector<pid_t> pids;
  return pids;
}

void reap_busy_commands() {
  std::vector<pid_t>& pids = busy_commands();
  std::erase_if(pids, [](pid_t pid) {
    int status;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    return r == pid || (r < 0 && errno == ECHILD);
  });
}

// A command run through /bin/sh, the output on its standard input.
class CommandPort final : public PrinterPort {
 public:
  CommandPort(const std::string& command, int wait_ms) : command_(command), wait_ms_(wait_ms) {
    reap_busy_commands();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      failure_ = std::string("pipe: ") + std::strerror(errno);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string sh = "sh";
    std::string dash_c = "-c";
    std::string cmd = command;
    char* argv[] = {sh.data(), dash_c.data(), cmd.data(), nullptr};
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
      ::close(fds[1]);
      failure_ = std::string("/bin/sh: ") + std::strerror(rc);
      return;
    }
    pid_ = pid;
    fd_ = fds[1];
  }
  ~CommandPort() override { finish(); }

  bool write(std::string_view bytes) override {
    if (fd_ < 0) return false;
    if (write_to_printer(fd_, bytes)) return true;
    const int err = errno;
    // A command that stopped reading has ended, or is ending: how it ended
    // says why (a command that was not found, say).
    if (err == EPIPE && !reaped_ && wait_child(pid_, wait_ms_, status_)) reaped_ = true;
    if (failure_.empty()) {
      failure_ = !reaped_ ? first_word() + ": " + std::strerror(err)
                 : WIFEXITED(status_) && WEXITSTATUS(status_) == 0
                     ? first_word() + ": ended before it read all the output"
                     : ended(status_);
    }
    return false;
  }

  bool finish() override {
    if (done_) return result_;
    done_ = true;
    if (fd_ < 0) return result_ = false;
    bool closed = ::close(fd_) == 0;
    fd_ = -1;
    int status = status_;
    // A command that is still busy after the wait is left to finish on its
    // own: nothing says it failed.
    if (!reaped_ && !wait_child(pid_, wait_ms_, status)) {
      busy_commands().push_back(pid_);
      return result_ = closed;
    }
    result_ = closed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!result_ && failure_.empty()) failure_ = ended(status);
    return result_;
  }

  std::string failure() const override { return failure_; }

 private:
  // How the command ended, said with its first word: the shell's own
  // message went to /dev/null with the rest of its output.
  std::string first_word() const {
    const std::size_t start = command_.find_first_not_of(" \t");
    if (start == std::string::npos) return command_;
    return command_.substr(start, command_.find_first_of(" \t;|&", start) - start);
  }
  std::string ended(int status) const {
    const std::string word = first_word();
    if (WIFSIGNALED(status)) return word + ": ended by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status)) return word + ": ended abnormally";
    switch (WEXITSTATUS(status)) {
      case 127:
        return word + ": command not found";
      case 126:
        return word + ": cannot be run (not executable)";
      case 0:
        return word + ": its input could not be closed";
      default:
        return word + ": exit status " + std::to_string(WEXITSTATUS(status));
    }
  }

  std::string command_;
  std::string failure_;
  bool reaped_ = false;  // the command's end was taken in a failed write
  int status_ = 0;
  int fd_ = -1;
  pid_t pid_ = -1;
  int wait_ms_;
  bool done_ = false;
  bool result_ = false;
};

}  // namespace

std::string printer_target() {
  const char* v = std::getenv(kPrinterVariable);
  if (v == nullptr || *v == '\0') return kDefaultPrinter;
  return v;
}

std::unique_ptr<PrinterPort> open_printer_port(std::string_view target, int command_wait_ms) {
  if (!target.empty() && target.front() == '|') {
    return std::make_unique<CommandPort>(std::string(target.substr(1)), command_wait_ms);
  }
  return std::make_unique<PathPort>(std::string(target));
}

std::string printer_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

Printer::~Printer() { finish(); }

void Printer::print(std::string_view text) {
  if (!port_->write(printer_bytes(text))) printer_ok = 0;
}

void Printer::finish() {
  if (finished_) return;
  finished_ = true;
  if (!port_->finish()) printer_ok = 0;
}

}  // namespace kelpday
