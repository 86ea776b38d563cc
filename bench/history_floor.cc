// The floor of `kelpday --history`: a plain C loop that reads a history
// file in 1 MB blocks and writes the same text lines in 1 MB blocks, with
// nothing else. Each stored line (common/history_line.h) is turned into
// its text by hand: the time, the program, " for DAY" when the day is not
// the time's, the record and its name, the change or the totals, the result
// and the reason, each field unescaped and shown printable. It takes every
// line to be in the format, and a line to fit in a block.
//
//   history_floor FILE > lines
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1 << 20;

struct Out {
  std::vector<char> buf = std::vector<char>(kBlock + 8 * 4096);
  std::size_t used = 0;
  void put(const char* p, std::size_t n) {
    std::memcpy(buf.data() + used, p, n);
    used += n;
  }
  void put(const char* s) { put(s, std::strlen(s)); }
  void flush() {
    for (std::size_t at = 0; at < used;) {
      const ssize_t n = ::write(1, buf.data() + at, used - at);
      if (n <= 0) std::_Exit(2);
      at += static_cast<std::size_t>(n);
    }
    used = 0;
  }
};

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return c - 'a' + 10;
}

// A stored field, unescaped and shown printable.
void field(Out& o, const char* p, const char* end) {
  while (p < end) {
    const char* slash =
        static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(end - p)));
    if (slash == nullptr) slash = end;
    o.put(p, static_cast<std::size_t>(slash - p));
    if (slash == end) return;
    if (slash[1] == '\\') {
      o.put("\\", 1);
      p = slash + 2;
    } else {
      const int c = hex(slash[2]) * 16 + hex(slash[3]);
      const char shown = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
      o.put(&shown, 1);
      p = slash + 4;
    }
  }
}

// A number field without its leading zeros.
void number(Out& o, const char* p, const char* end) {
  while (end - p > 1 && *p == '0') ++p;
  o.put(p, static_cast<std::size_t>(end - p));
}

void line(Out& o, const char* p, const char* end) {
  const char* f[12];
  std::size_t n = 0;
  f[n++] = p;
  for (const char* q = p; q < end && n < 12; ++q) {
    if (*q == '\t') f[n++] = q + 1;
  }
  const auto stop = [&](std::size_t i) { return i + 1 < n ? f[i + 1] - 1 : end; };
  o.put(f[0], 19);
  o.put(" ", 1);
  field(o, f[1], stop(1));
  if (stop(2) != f[2] && (stop(2) - f[2] != 10 || std::memcmp(f[2], f[0], 10) != 0)) {
    o.put(" for ");
    field(o, f[2], stop(2));
  }
  const bool change = f[3][0] == 'c';
  const std::size_t result = n - 2;
  if (change) {
    if (stop(4) != f[4]) {
      o.put(" #");
      number(o, f[4], stop(4));
      o.put(" ", 1);
      field(o, f[5], stop(5));
    }
    o.put(": ");
    field(o, f[6], stop(6));
    const bool from = stop(7) != f[7], to = stop(8) != f[8];
    if (from) {
      o.put(" ", 1);
      field(o, f[7], stop(7));
    }
    if (from && to) o.put(" to");
    if (to) {
      o.put(" ", 1);
      field(o, f[8], stop(8));
    }
    if (stop(result) - f[result] != 2 || f[result][0] != 'o') {
      o.put(": ");
      field(o, f[result], stop(result));
    }
  } else {
    o.put(": totals: ");
    number(o, f[4], stop(4));
    o.put(stop(4) - f[4] == 1 && f[4][0] == '1' ? " record, " : " records, ");
    number(o, f[5], stop(5));
    o.put(" changed, ");
    number(o, f[6], stop(6));
    o.put(" failed");
  }
  if (stop(result + 1) != f[result + 1]) {
    o.put(": ");
    field(o, f[result + 1], stop(result + 1));
  }
  o.put("\n", 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: history_floor FILE\n");
    return 64;
  }
  const int fd = ::open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  std::vector<char> in(kBlock);
  std::size_t held = 0;
  Out out;
  for (;;) {
    const ssize_t got = ::read(fd, in.data() + held, in.size() - held);
    if (got < 0) return 1;
    held += static_cast<std::size_t>(got);
    const char* p = in.data();
    const char* end = in.data() + held;
    while (const char* lf =
               static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) {
      line(out, p, lf[-1] == '\r' ? lf - 1 : lf);
      if (out.used >= kBlock) out.flush();
      p = lf + 1;
    }
    held = static_cast<std::size_t>(end - p);
    std::memmove(in.data(), p, held);
    if (got == 0) break;
  }
  out.flush();
  return 0;
}
