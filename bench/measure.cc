#include "bench/measure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace kelpday::bench {

// argv must hold at least the program name. The char pointers borrow from its strings, so argv has
// to outlive the fork.
Measured measure(const std::vector<std::string>& argv, Output output) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Pending stdio output is written out before the clock starts, so it does not count in the
  // child's time.
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    std::exit(1);
  }
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      if (output == Output::kSilent) ::dup2(null, 2);
    }
    ::execvp(args[0], args.data());
    // Only a failed execvp gets here. _exit skips the exit handlers and stdio buffers inherited
    // from the parent.
    std::fprintf(stderr, "%s: %s\n", args[0], std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 gives the usage of this one child, not a maximum over all children so far; a wait
  // interrupted by a signal is repeated.
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      std::exit(1);
    }
  }
  Measured m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.max_rss_kb = usage.ru_maxrss;
  // A child killed by signal 9 gives 137.
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return m;
}

Measured measure_ok(const std::vector<std::string>& argv) {
  const Measured m = measure(argv);
  if (m.status != 0) {
    std::fprintf(stderr, "bench: %s failed (status %d)\n", argv[0].c_str(), m.status);
    std::exit(1);
  }
  return m;
}

void shell_ok(const std::string& command) {
  if (measure({"/bin/sh", "-c", command}).status != 0) {
    std::fprintf(stderr, "bench: %s failed\n", command.c_str());
    std::exit(1);
  }
}

std::string run_state_days_ago(int days) {
  const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
  std::tm local{};
  ::localtime_r(&then, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d\r\n", &local);
  return text;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // With an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3.
  return v[v.size() / 2];
}

Repeated measure_repeated(const std::vector<std::string>& argv, int repetitions) {
  std::vector<double> times;
  Repeated r;
  for (int i = 0; i < repetitions; ++i) {
    const Measured m = measure_ok(argv);
    times.push_back(m.seconds);
    r.max_rss_kb = std::max(r.max_rss_kb, m.max_rss_kb);
  }
  r.median_seconds = median(times);
  return r;
}

std::string absolute_program(const char* path) {
  char* absolute = ::realpath(path, nullptr);
  if (absolute == nullptr) {
    std::perror(path);
    std::exit(1);
  }
  std::string result = absolute;
  std::free(absolute);
  return result;
}

void put_file(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // fclose is checked too, since buffered bytes may reach the file only then.
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
      std::fclose(f) != 0) {
    std::fprintf(stderr, "bench: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    std::exit(1);
  }
}

std::string file_system_note(const std::string& path) {
  // The mount that holds the path: the longest mount point that prefixes it.
  char* real = ::realpath(path.c_str(), nullptr);
  const std::string where = real != nullptr ? real : path;
  std::free(real);
  std::ifstream mounts("/proc/self/mounts");
  std::string line, best_point, best_type, best_device;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    fields >> device >> point >> type;
    // The '/' test keeps a match to whole path components: /mnt/a does not hold /mnt/ab/x.
    const bool under = where == point || point == "/" ||
                       (where.compare(0, point.size(), point) == 0 && where[point.size()] == '/');
    // On equal length the later line wins, because a later mount on the same point covers the
    // earlier one.
    if (under && point.size() >= best_point.size()) {
      best_point = point;
      best_type = type;
      best_device = device;
    }
  }
  if (best_type.empty()) {
    struct statfs fs {};
    return ::statfs(path.c_str(), &fs) == 0 && fs.f_type == 0x01021994 ? "tmpfs" : "unknown";
  }
  return best_type + " (" + best_device + " on " + best_point + ")";
}

}  // namespace kelpday::bench
