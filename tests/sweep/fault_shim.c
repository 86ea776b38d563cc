/* A fault injector preloaded (LD_PRELOAD) into a program under test: it
 * counts the program's calls on the files of one directory tree, class by
 * class, and makes one chosen call fail or kills the process at it.
 *
 * Environment:
 *   KELPDAY_FAULT_ROOT    absolute, resolved directory; only calls on files
 *                         under it count (the terminal, libraries and locale
 *                         files do not)
 *   KELPDAY_FAULT_CLASS   open, read, write, sync, rename, unlink, truncate
 *                         or close; unset: count only
 *   KELPDAY_FAULT_AT      N: call number N of that class, from 1
 *   KELPDAY_FAULT_ACTION  an errno name (EIO, ENOSPC) or "kill": SIGKILL
 *                         before the call is made
 *   KELPDAY_FAULT_LOG     file that gets one line per counted call,
 *                         "CLASS N PATH", with " INJECTED" on the chosen one
 *   KELPDAY_FAULT_FROM_KEY  set: counting starts with the first bytes read
 *                         from a terminal (a screen program's first key)
 *
 * The classes: open (open, openat, creat, mkostemp, opendir), read (read,
 * pread, readv), write (write, pwrite, writev), sync (fsync, fdatasync, of
 * files and of directories, and syncfs), rename (rename, renameat, renameat2), unlink
 * (unlink, unlinkat, remove), truncate (ftruncate, truncate), close (close,
 * closedir). A failed
 * close still closes the descriptor, as the kernel's does. sendfile always
 * fails with EINVAL, so that a copy reads and writes.
 *
 * Plain C: the C library's functions are defined here without the
 * noexcept markings that its headers carry for C++. No allocation and no stdio
 * streams, so the shim can run before the program's own start-up and under
 * a sanitizer's interceptors. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

typedef enum { kOpen, kRead, kWrite, kSync, kRename, kUnlink, kTruncate, kClose, kClasses } Class;
static const char* const kClassNames[kClasses] = {"open",   "read",   "write",    "sync",
                                                  "rename", "unlink", "truncate", "close"};
enum { kMaxFd = 1024, kNameMax = 160 };

static struct {
  bool ready;
  char root[PATH_MAX];
  size_t root_len;
  int fault_class; /* -1: count only */
  long fault_at;
  int fault_errno; /* 0: kill */
  int log_fd;
  bool from_key;
  bool counting;
  long counts[kClasses];
  bool tracked[kMaxFd];
  char paths[kMaxFd][kNameMax];
} g = {.fault_class = -1, .log_fd = -1};

/* The next definition of a function: the C library's, or a sanitizer's. */
#define REAL(type, name)            \
  static type real_##name = NULL;   \
  if (real_##name == NULL) real_##name = (type)dlsym(RTLD_NEXT, #name)

typedef int (*OpenFn)(const char*, int, ...);
typedef int (*OpenAtFn)(int, const char*, int, ...);
typedef ssize_t (*ReadFn)(int, void*, size_t);
typedef ssize_t (*WriteFn)(int, const void*, size_t);
typedef ssize_t (*PreadFn)(int, void*, size_t, off_t);
typedef ssize_t (*PwriteFn)(int, const void*, size_t, off_t);
typedef ssize_t (*VecFn)(int, const struct iovec*, int);
typedef int (*FdFn)(int);
typedef int (*TruncFn)(int, off_t);
typedef int (*PathTruncFn)(const char*, off_t);
typedef int (*PathFn)(const char*);
typedef int (*RenameFn)(const char*, const char*);
typedef int (*RenameAtFn)(int, const char*, int, const char*);
typedef int (*RenameAt2Fn)(int, const char*, int, const char*, unsigned);
typedef int (*UnlinkAtFn)(int, const char*, int);
typedef int (*MkostempFn)(char*, int);
typedef DIR* (*OpendirFn)(const char*);
typedef int (*ClosedirFn)(DIR*);

static ssize_t raw_write(int fd, const void* buf, size_t n) {
  REAL(WriteFn, write);
  return real_write(fd, buf, n);
}

static int errno_by_name(const char* name) {
  static const struct {
    const char* name;
    int value;
  } kNames[] = {{"EIO", EIO},     {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EACCES", EACCES},
                {"EROFS", EROFS}, {"EINTR", EINTR},   {"ENOMEM", ENOMEM}};
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
    if (strcmp(kNames[i].name, name) == 0) return kNames[i].value;
  }
  return EIO;
}

static void init(void) {
  if (g.ready) return;
  g.ready = true;
  const char* root = getenv("KELPDAY_FAULT_ROOT");
  if (root != NULL && strlen(root) < sizeof g.root - 1) {
    strcpy(g.root, root);
    g.root_len = strlen(g.root);
    while (g.root_len > 1 && g.root[g.root_len - 1] == '/') g.root[--g.root_len] = '\0';
  }
  const char* c = getenv("KELPDAY_FAULT_CLASS");
  for (int i = 0; c != NULL && i < kClasses; ++i) {
    if (strcmp(c, kClassNames[i]) == 0) g.fault_class = i;
  }
  const char* at = getenv("KELPDAY_FAULT_AT");
  if (at != NULL) g.fault_at = strtol(at, NULL, 10);
  const char* action = getenv("KELPDAY_FAULT_ACTION");
  g.fault_errno = action != NULL && strcmp(action, "kill") == 0 ? 0 : errno_by_name(action ? action : "EIO");
  const char* log = getenv("KELPDAY_FAULT_LOG");
  if (log != NULL) {
    REAL(OpenFn, open);
    g.log_fd = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
  g.from_key = getenv("KELPDAY_FAULT_FROM_KEY") != NULL;
  g.counting = !g.from_key;
}

/* The absolute form of a path taken relative to dirfd; false when it cannot
 * be formed. */
static bool absolute(int dirfd, const char* path, char* out, size_t size) {
  if (path == NULL) return false;
  if (path[0] == '/') {
    snprintf(out, size, "%s", path);
    return true;
  }
  char base[PATH_MAX];
  if (dirfd == AT_FDCWD) {
    if (getcwd(base, sizeof base) == NULL) return false;
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t n = readlink(link, base, sizeof base - 1);
    if (n <= 0) return false;
    base[n] = '\0';
  }
  /* "." is the directory itself, "./NAME" a name in it. */
  while (path[0] == '.' && path[1] == '/') path += 2;
  if (strcmp(path, ".") == 0) {
    snprintf(out, size, "%s", base);
  } else {
    snprintf(out, size, "%s/%s", base, path);
  }
  return true;
}

static bool under_root(const char* abs) {
  return g.root_len != 0 && strncmp(abs, g.root, g.root_len) == 0 &&
         (abs[g.root_len] == '/' || abs[g.root_len] == '\0');
}

/* A path under the root as the log names it: relative to the root. */
static const char* relative(const char* abs) {
  const char* rel = abs + g.root_len;
  while (*rel == '/' || (rel[0] == '.' && rel[1] == '/')) ++rel;
  return *rel == '\0' ? "." : rel;
}

/* Counts a call of class c on the file `rel`; true when this call is to
 * fail (errno is then set). A kill does not return. */
static bool count(Class c, const char* rel) {
  if (!g.counting) return false;
  const long n = ++g.counts[c];
  const bool hit = (int)c == g.fault_class && n == g.fault_at;
  char line[PATH_MAX + 64];
  snprintf(line, sizeof line, "%s %ld %s%s\n", kClassNames[c], n, rel,
           hit ? (g.fault_errno == 0 ? " INJECTED kill" : " INJECTED") : "");
  if (g.log_fd >= 0) raw_write(g.log_fd, line, strlen(line));
  if (!hit) return false;
  if (g.fault_errno == 0) {
    kill(getpid(), SIGKILL);
    _exit(137);
  }
  errno = g.fault_errno;
  return true;
}

/* A call on a path: counted when the path is under the root. */
static bool count_path(Class c, int dirfd, const char* path) {
  init();
  char abs[PATH_MAX];
  if (!absolute(dirfd, path, abs, sizeof abs) || !under_root(abs)) return false;
  return count(c, relative(abs));
}

/* A rename: counted when either name is under the root. */
static bool count_rename(int fromfd, const char* from, int tofd, const char* to) {
  init();
  char abs[PATH_MAX];
  if ((absolute(fromfd, from, abs, sizeof abs) && under_root(abs)) ||
      (absolute(tofd, to, abs, sizeof abs) && under_root(abs))) {
    return count(kRename, relative(abs));
  }
  return false;
}

static bool tracked(int fd) { return fd >= 0 && fd < kMaxFd && g.tracked[fd]; }

/* A call on a descriptor: counted when it was opened under the root. */
static bool count_fd(Class c, int fd) {
  init();
  return tracked(fd) && count(c, g.paths[fd]);
}

/* Remembers a descriptor just opened on a path. */
static void track(int fd, int dirfd, const char* path) {
  if (fd < 0 || fd >= kMaxFd) return;
  const int err = errno;
  char abs[PATH_MAX];
  g.tracked[fd] = absolute(dirfd, path, abs, sizeof abs) && under_root(abs);
  if (g.tracked[fd]) snprintf(g.paths[fd], sizeof g.paths[fd], "%s", relative(abs));
  errno = err;
}

static void untrack(int fd) {
  if (fd >= 0 && fd < kMaxFd) g.tracked[fd] = false;
}

static mode_t mode_of(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(ap, int) : 0;
}

/* A read from a terminal that brought bytes starts the counting. */
static void note_key_read(int fd, ssize_t got) {
  if (g.from_key && !g.counting && got > 0) {
    const int err = errno;
    if (isatty(fd)) g.counting = true;
    errno = err;
  }
}

#define OPEN_BODY(name, call)                                \
  va_list ap;                                                \
  va_start(ap, flags);                                       \
  const mode_t mode = mode_of(flags, ap);                    \
  va_end(ap);                                                \
  if (count_path(kOpen, dirfd, path)) return -1;             \
  REAL(name##_type, name);                                   \
  const int fd = call;                                       \
  track(fd, dirfd, path);                                    \
  return fd

typedef OpenFn open_type;
typedef OpenFn open64_type;
typedef OpenAtFn openat_type;
typedef OpenAtFn openat64_type;

int open(const char* path, int flags, ...) {
  const int dirfd = AT_FDCWD;
  OPEN_BODY(open, real_open(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  const int dirfd = AT_FDCWD;
  OPEN_BODY(open64, real_open64(path, flags, mode));
}

int openat(int dirfd, const char* path, int flags, ...) {
  OPEN_BODY(openat, real_openat(dirfd, path, flags, mode));
}

int openat64(int dirfd, const char* path, int flags, ...) {
  OPEN_BODY(openat64, real_openat64(dirfd, path, flags, mode));
}

int creat(const char* path, mode_t mode) { return open(path, O_CREAT | O_WRONLY | O_TRUNC, mode); }

int mkostemp(char* tmpl, int flags) {
  /* The name is not known before the call; the directory it is made in is. */
  if (count_path(kOpen, AT_FDCWD, tmpl)) return -1;
  REAL(MkostempFn, mkostemp);
  const int fd = real_mkostemp(tmpl, flags);
  track(fd, AT_FDCWD, tmpl);
  return fd;
}

int mkstemp(char* tmpl) { return mkostemp(tmpl, 0); }

DIR* opendir(const char* path) {
  if (count_path(kOpen, AT_FDCWD, path)) return NULL;
  REAL(OpendirFn, opendir);
  DIR* d = real_opendir(path);
  if (d != NULL) track(dirfd(d), AT_FDCWD, path);
  return d;
}

int closedir(DIR* d) {
  init();
  const int fd = dirfd(d);
  const bool fails = count_fd(kClose, fd);
  const int err = errno;
  untrack(fd);
  REAL(ClosedirFn, closedir);
  const int rc = real_closedir(d);
  if (!fails) return rc;
  errno = err;
  return -1;
}

ssize_t read(int fd, void* buf, size_t n) {
  if (count_fd(kRead, fd)) return -1;
  REAL(ReadFn, read);
  const ssize_t got = real_read(fd, buf, n);
  note_key_read(fd, got);
  return got;
}

ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
  if (count_fd(kRead, fd)) return -1;
  REAL(PreadFn, pread);
  return real_pread(fd, buf, n, offset);
}

ssize_t pread64(int fd, void* buf, size_t n, off_t offset) {
  if (count_fd(kRead, fd)) return -1;
  REAL(PreadFn, pread64);
  return real_pread64(fd, buf, n, offset);
}

ssize_t readv(int fd, const struct iovec* iov, int n) {
  if (count_fd(kRead, fd)) return -1;
  REAL(VecFn, readv);
  return real_readv(fd, iov, n);
}

ssize_t write(int fd, const void* buf, size_t n) {
  if (count_fd(kWrite, fd)) return -1;
  return raw_write(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  if (count_fd(kWrite, fd)) return -1;
  REAL(PwriteFn, pwrite);
  return real_pwrite(fd, buf, n, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) {
  if (count_fd(kWrite, fd)) return -1;
  REAL(PwriteFn, pwrite64);
  return real_pwrite64(fd, buf, n, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int n) {
  if (count_fd(kWrite, fd)) return -1;
  REAL(VecFn, writev);
  return real_writev(fd, iov, n);
}

/* A copy moves a small file in the kernel with sendfile where it can, and
 * reads and writes what it did not move. Here it can never: the copy's bytes
 * then go through read and write, which are counted. */
ssize_t sendfile(int out_fd, int in_fd, off_t* offset, size_t count) {
  (void)out_fd, (void)in_fd, (void)offset, (void)count;
  errno = EINVAL;
  return -1;
}

ssize_t sendfile64(int out_fd, int in_fd, off_t* offset, size_t count) {
  return sendfile(out_fd, in_fd, offset, count);
}

int fsync(int fd) {
  if (count_fd(kSync, fd)) return -1;
  REAL(FdFn, fsync);
  return real_fsync(fd);
}

int fdatasync(int fd) {
  if (count_fd(kSync, fd)) return -1;
  REAL(FdFn, fdatasync);
  return real_fdatasync(fd);
}

int syncfs(int fd) {
  if (count_fd(kSync, fd)) return -1;
  REAL(FdFn, syncfs);
  return real_syncfs(fd);
}

int ftruncate(int fd, off_t length) {
  if (count_fd(kTruncate, fd)) return -1;
  REAL(TruncFn, ftruncate);
  return real_ftruncate(fd, length);
}

int ftruncate64(int fd, off_t length) {
  if (count_fd(kTruncate, fd)) return -1;
  REAL(TruncFn, ftruncate64);
  return real_ftruncate64(fd, length);
}

int truncate(const char* path, off_t length) {
  if (count_path(kTruncate, AT_FDCWD, path)) return -1;
  REAL(PathTruncFn, truncate);
  return real_truncate(path, length);
}

int close(int fd) {
  init();
  const bool fails = count_fd(kClose, fd);
  const int err = errno;
  untrack(fd);
  REAL(FdFn, close);
  const int rc = real_close(fd);
  if (!fails) return rc;
  /* The descriptor is gone all the same. */
  errno = err;
  return -1;
}

int rename(const char* from, const char* to) {
  if (count_rename(AT_FDCWD, from, AT_FDCWD, to)) return -1;
  REAL(RenameFn, rename);
  return real_rename(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
  if (count_rename(fromfd, from, tofd, to)) return -1;
  REAL(RenameAtFn, renameat);
  return real_renameat(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned flags) {
  if (count_rename(fromfd, from, tofd, to)) return -1;
  REAL(RenameAt2Fn, renameat2);
  return real_renameat2(fromfd, from, tofd, to, flags);
}

int unlink(const char* path) {
  if (count_path(kUnlink, AT_FDCWD, path)) return -1;
  REAL(PathFn, unlink);
  return real_unlink(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
  if (count_path(kUnlink, dirfd, path)) return -1;
  REAL(UnlinkAtFn, unlinkat);
  return real_unlinkat(dirfd, path, flags);
}

int remove(const char* path) {
  if (count_path(kUnlink, AT_FDCWD, path)) return -1;
  REAL(PathFn, remove);
  return real_remove(path);
}
