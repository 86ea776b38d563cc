#include "tests/tools/program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace kelpday::testing {

Outcome run_program(const std::vector<std::string>& argv) {
  Outcome outcome;
  int pipe_fds[2];
  // Without a child the status stays -1, a value no finished program can give.
  if (argv.empty() || ::pipe(pipe_fds) != 0) return outcome;
  pid_t pid = ::fork();
  if (pid < 0) return outcome;
  if (pid == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    int null_fd = ::open("/dev/null", O_WRONLY);
    if (null_fd >= 0) ::dup2(null_fd, STDERR_FILENO);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char buf[4096];
  // The pipe is drained before waitpid, since a child with more output than the pipe holds would
  // block and never exit. End of file needs the parent's own write end closed first.
  for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    outcome.output.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // A child killed by signal 9 gives 137; one whose execvp failed gives 127.
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return outcome;
}

bool strace_works() {
  static const bool works = run_program({"strace", "-f", "-o", "/dev/null", "true"}).status == 0;
  return works;
}

namespace {

// strace writing what it traces to `log`, with the program's environment.
std::vector<std::string> strace_to(const std::string& log) {
  std::vector<std::string> cmd = {"strace", "-f", "-o", log};
  // LeakSanitizer cannot run under ptrace and would end a sanitized program
  // with status 1.
  const char* asan = std::getenv("ASAN_OPTIONS");
  cmd.push_back("-E");
  cmd.push_back(std::string("ASAN_OPTIONS=") +
                (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                "detect_leaks=0");
  return cmd;
}

// strace with `inject=CALLS:ACTION:when=WHEN` on the calls on `path`.
std::vector<std::string> strace_injecting(const std::string& calls, const std::string& action,
                                          const std::string& when, const std::string& path,
                                          const std::vector<std::string>& argv) {
  std::vector<std::string> cmd = strace_to("/dev/null");
  if (!path.empty()) {
    // strace names a file by its resolved path.
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path);
    std::filesystem::path dir = std::filesystem::canonical(p.parent_path(), ec);
    cmd.push_back("-P");
    cmd.push_back(ec ? p.string() : (dir / p.filename()).string());
  }
  cmd.push_back("-e");
  cmd.push_back("trace=" + calls);
  cmd.push_back("-e");
  cmd.push_back("inject=" + calls + ":" + action + ":when=" + when);
  cmd.insert(cmd.end(), argv.begin(), argv.end());
  return cmd;
}

}  // namespace

std::vector<std::string> under_strace(const std::string& calls, const std::string& error,
                                      const std::string& when, const std::string& path,
                                      const std::vector<std::string>& argv) {
  return strace_injecting(calls, "error=" + error, when, path, argv);
}

std::vector<std::string> traced(const std::string& calls, const std::string& log,
                                const std::vector<std::string>& argv) {
  std::vector<std::string> cmd = strace_to(log);
  cmd.insert(cmd.end(), {"-y", "-e", "trace=" + calls});
  cmd.insert(cmd.end(), argv.begin(), argv.end());
  return cmd;
}

std::vector<std::string> under_strace_signal(const std::string& calls, const std::string& signal,
                                             const std::string& when, const std::string& path,
                                             const std::vector<std::string>& argv) {
  return strace_injecting(calls, "signal=" + signal, when, path, argv);
}

std::string shell_quote(const std::string& word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'') {
      // Closes the quoted part, adds an escaped quote and reopens: it's becomes 'it'\''s'.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

std::vector<std::string> on_small_disk(int kbytes, const std::string& script) {
  const std::string wrapper =
      "set -e; mkdir -p disk result; "
      "mount -t tmpfs -o size=" +
      std::to_string(kbytes) +
      "k tmpfs disk; "
      "cp -a input/. disk/; cd disk; set +e; ( " +
      script +
      " ); rc=$?; cd ..; "
      "cp -a disk/. result/; umount disk; exit $rc";
  return {"unshare", "-rm", "sh", "-c", wrapper};
}

bool small_disk_works() {
  static const bool works =
      run_program({"unshare", "-rm", "sh", "-c", "mount -t tmpfs -o size=8k tmpfs /mnt"}).status ==
      0;
  return works;
}

std::vector<std::string> as_nobody(const std::vector<unsigned>& groups,
                                   const std::vector<std::string>& argv) {
  std::string group_list;
  for (unsigned g : groups) group_list += (group_list.empty() ? "" : ",") + std::to_string(g);
  // Propagation is cut first, so the mounts below stay in this namespace. A /bin or /lib that is a
  // symbolic link is recreated as a link. argv passes through both shells as "$@" and needs no
  // quoting.
  const std::string script =
      "set -e; here=$(pwd); mount --make-rprivate /; root=$(mktemp -d); "
      "mount -t tmpfs -o mode=0755 tmpfs \"$root\"; "
      "for d in usr etc dev; do mkdir \"$root/$d\"; mount --rbind \"/$d\" \"$root/$d\"; done; "
      "for d in bin sbin lib lib32 lib64 libx32; do "
      "if [ -L \"/$d\" ]; then ln -s \"$(readlink \"/$d\")\" \"$root/$d\"; "
      "elif [ -d \"/$d\" ]; then mkdir \"$root/$d\"; mount --rbind \"/$d\" \"$root/$d\"; fi; done; "
      "mkdir \"$root/proc\" \"$root/scratch\"; mount -t proc proc \"$root/proc\"; "
      "mount --bind \"$here\" \"$root/scratch\"; set +e; "
      "chroot \"$root\" setpriv --reuid=65534 --regid=65534 " +
      (group_list.empty() ? std::string("--clear-groups") : "--groups=" + group_list) +
      " -- sh -c 'cd /scratch && exec \"$@\"' sh \"$@\"; rc=$?; "
      "umount -R \"$root\"; rmdir \"$root\"; exit $rc";
  std::vector<std::string> cmd = {"unshare", "-m", "sh", "-c", script, "sh"};
  cmd.insert(cmd.end(), argv.begin(), argv.end());
  return cmd;
}

std::string as_nobody_problem() {
  if (::geteuid() != 0) return "needs root, to switch to another user";
  static const bool works = run_program(as_nobody({}, {"true"})).status == 0;
  return works ? ""
               : "cannot switch to nobody in a private root here (unshare -m, chroot, setpriv)";
}

}  // namespace kelpday::testing
