#include "platform/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

extern char** environ;

namespace kelpday {
namespace {

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

ChildRun run_child(const std::vector<std::string>& argv) {
  ChildRun run;
  if (argv.empty()) {
    run.err = EINVAL;
    return run;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The child gets default actions for the two signals this process ignores
  // while it waits and for SIGPIPE (which a caller may ignore), and an empty
  // signal mask.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int {
  }, old_quit{};
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  pid_t pid = -1;
  const bool by_path = argv[0].find('/') == std::string::npos;
  int rc = by_path ? posix_spawnp(&pid, args[0], nullptr, &attr, args.data(), environ)
                   : posix_spawn(&pid, args[0], nullptr, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    run.err = rc;
  } else {
    run.started = true;
    int status = 0;
    pid_t w;
    do {
      w = ::waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (w == pid) {
      if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
      else if (WIFSIGNALED(status))
        run.status = 128 + WTERMSIG(status);
    } else {
      run.err = errno;
    }
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return run;
}

std::string self_directory() {
  char buf[PATH_MAX];
  // readlink writes no NUL, so the text is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<std::size_t>(n));
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string locate_program(std::string_view name, const std::string& beside_dir,
                           std::string_view path_list) {
  if (!beside_dir.empty()) {
    std::string candidate = beside_dir + "/" + std::string(name);
    if (is_executable_file(candidate)) return candidate;
  }
  if (path_list.empty()) return {};
  while (true) {
    std::size_t colon = path_list.find(':');
    std::string_view dir = path_list.substr(0, colon);
    // An empty entry of PATH stands for the current directory.
    std::string candidate =
        (dir.empty() ? std::string(".") : std::string(dir)) + "/" + std::string(name);
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    path_list.remove_prefix(colon + 1);
  }
  return {};
}

}  // namespace kelpday
