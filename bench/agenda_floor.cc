// The floor of `kelpday --agenda --json`: a plain loop that does the same
// date arithmetic over the same schedule and writes the same lines, with
// nothing else. It reads KELPDAY.DAT and the data directory of KELPDAY.CFG
// from the current directory, lists that directory once (which prepared
// files are there, for whether a rotation or a copy fails), runs the due
// rules day after day on the records in memory (a rotation's next
// alternative and stamp carried into the next day) and writes one JSON line
// per action to standard output, formatted by hand into a buffer written
// out 1 MB at a time, with the problem each action meets: a prepared file
// that is not there, a display file that may not be replaced (each present
// display file looked at once, for its write bit). It assumes names of one
// spelling, that each prepared and display file serves one record and that
// no record can never fire (its output would lack their lines).
//
//   agenda_floor FROM-YYYY-MM-DD DAYS > lines
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/floor_schedule.h"

namespace {

using kelpday::bench::civil_from_days;
using kelpday::bench::days_from_civil;

// The upper-case names in a directory.
std::unordered_set<std::string> listing(const std::string& dir) {
  std::unordered_set<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    for (char& c : n) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    names.insert(n);
  }
  ::closedir(d);
  return names;
}

// The DOS spelling of a configured directory with its backslashes doubled,
// as a JSON string holds it ("KDAT/": KDAT and two backslashes).
std::string json_directory(const std::string& host) {
  std::string dos;
  if (host == "./") return dos;
  for (const char c : host) dos += c == '/' ? std::string("\\\\") : std::string(1, c);
  return dos;
}

// Whether a file there has no write bit (the DOS read-only attribute).
bool read_only(int dir, const std::string& name) {
  struct stat st;
  return ::fstatat(dir, name.c_str(), &st, 0) == 0 && (st.st_mode & 0222) == 0;
}

// The output, formatted by hand and written out 1 MB at a time.
class Out {
 public:
  void put(const char* s, std::size_t n) {
    std::memcpy(at_, s, n);
    at_ += n;
  }
  void put(const char* s) { put(s, std::strlen(s)); }
  void put(const std::string& s) { put(s.data(), s.size()); }
  void put(char c) { *at_++ = c; }
  void number(std::size_t n) {
    char digits[24];
    char* p = digits + sizeof digits;
    do {
      *--p = static_cast<char>('0' + n % 10);
      n /= 10;
    } while (n != 0);
    put(p, static_cast<std::size_t>(digits + sizeof digits - p));
  }
  void date(long y, unsigned m, unsigned d) {
    const char text[10] = {static_cast<char>('0' + y / 1000 % 10),
                           static_cast<char>('0' + y / 100 % 10),
                           static_cast<char>('0' + y / 10 % 10),
                           static_cast<char>('0' + y % 10),
                           '-',
                           static_cast<char>('0' + m / 10),
                           static_cast<char>('0' + m % 10),
                           '-',
                           static_cast<char>('0' + d / 10),
                           static_cast<char>('0' + d % 10)};
    put(text, sizeof text);
  }
  // Writes the buffer out once it holds 1 MB.
  bool line_done() { return at_ - buf_ < static_cast<long>(kBlock) || flush(); }
  bool flush() {
    for (const char* p = buf_; p < at_;) {
      const ssize_t n = ::write(1, p, static_cast<std::size_t>(at_ - p));
      if (n <= 0) return false;
      p += n;
    }
    at_ = buf_;
    return true;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  static char buf_[kBlock + 4096];
  char* at_ = buf_;
};
char Out::buf_[kBlock + 4096];

}  // namespace

int main(int argc, char** argv) {
  long y = 0;
  unsigned m = 0, d = 0;
  if (argc != 3 || std::sscanf(argv[1], "%ld-%u-%u", &y, &m, &d) != 3) {
    std::fprintf(stderr, "usage: agenda_floor FROM-YYYY-MM-DD DAYS\n");
    return 64;
  }
  const long days = std::atol(argv[2]);
  std::vector<kelpday::bench::FloorRecord> recs = kelpday::bench::read_floor_records();
  const std::string data_dir = kelpday::bench::configured_directory(61);
  const std::string display_dir = kelpday::bench::configured_directory(0);
  const std::string data_json = json_directory(data_dir),
                    display_json = json_directory(display_dir);
  const std::unordered_set<std::string> prepared = listing(data_dir);
  const std::unordered_set<std::string> shown = listing(display_dir);
  const int display_fd = ::open(display_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const std::string no_file = std::strerror(ENOENT), denied = std::strerror(EACCES);
  // Per record: bit 2a (.Ca) and 2a+1 (.Ba) of the alternatives, 8 and 9
  // .CLR and .BBS; bits 10 and 11 its display files .CLR and .BBS there,
  // 12 and 13 those read-only.
  std::vector<unsigned> there(recs.size());
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const kelpday::bench::FloorRecord& r = recs[i];
    std::string up = r.source;
    for (char& c : up) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (unsigned a = 0; a < 3; ++a) {
      if (prepared.count(up + ".C" + std::to_string(a))) there[i] |= 1u << (2 * a);
      if (prepared.count(up + ".B" + std::to_string(a))) there[i] |= 1u << (2 * a + 1);
    }
    if (prepared.count(up + ".CLR")) there[i] |= 1u << 8;
    if (prepared.count(up + ".BBS")) there[i] |= 1u << 9;
    std::string shown_up = r.display;
    for (char& c : shown_up) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (unsigned v = 0; v < 2; ++v) {
      const char* ext = v == 0 ? ".CLR" : ".BBS";
      if (r.kind < 1 || r.kind > 4 || (v == 0 && r.bbs != 0) || !shown.count(shown_up + ext))
        continue;
      there[i] |= 1u << (10 + v);
      if (read_only(display_fd, r.display + ext)) there[i] |= 1u << (12 + v);
    }
  }
  const long first = days_from_civil(y, m, d);
  const long epoch1990 = days_from_civil(1990, 1, 1);
  Out out;
  static const char* const kActions[] = {"", "rotate", "move", "copy", "delete"};
  static const char* const kDisplayExt[] = {".CLR", ".BBS"};
  for (long n = first; n < first + days; ++n) {
    long yy = 0;
    unsigned mm = 0, dd = 0;
    civil_from_days(n, yy, mm, dd);
    const unsigned weekday = kelpday::bench::weekday_of(n);
    const auto stamp = static_cast<std::uint16_t>(n - epoch1990);
    for (std::size_t i = 0; i < recs.size(); ++i) {
      kelpday::bench::FloorRecord& r = recs[i];
      bool due = false;
      if (r.kind == 1) {
        if (r.mode == 1) {
          due = static_cast<std::uint16_t>(r.last + r.arg) <= stamp;
        } else if (r.mode == 2) {
          due = r.arg == weekday;
        } else {
          due = true;
        }
      } else if (r.kind >= 2 && r.kind <= 4) {
        due = r.last == mm && r.day == dd;
      }
      if (!due) continue;
      out.put("{\"date\":\"");
      out.date(yy, mm, dd);
      out.put("\",\"record\":");
      out.number(i);
      out.put(",\"display\":\"");
      out.put(r.display);
      out.put("\",\"action\":\"");
      out.put(kActions[r.kind]);
      out.put('"');
      const unsigned alt = r.next;
      if (r.kind == 1) {
        out.put(",\"alternative\":");
        out.number(alt);
        // The date an every-N-days stamp stands for (the schedule holds day
        // counts since 1990).
        if (r.mode == 1 && r.last != 0) {
          long ly = 0;
          unsigned lm = 0, ld = 0;
          civil_from_days(epoch1990 + r.last, ly, lm, ld);
          out.put(",\"last_rotation\":\"");
          out.date(ly, lm, ld);
          out.put('"');
        }
      }
      // The files, then each operation in order until one fails: a copy or
      // a move from the data directory (a delete has none) to the display
      // file of its variant.
      const std::string& base = r.kind == 4 ? r.display : r.source;
      const char suffix[2] = {static_cast<char>('0' + alt % 10), 0};
      const std::size_t suffix_size = r.kind == 1 ? 1 : 0;
      const unsigned first_variant = r.bbs == 0 ? 0 : 1;
      const auto extension = [&](unsigned v) {
        return r.kind == 1 ? (v == 0 ? ".C" : ".B") : kDisplayExt[v];
      };
      out.put(",\"files\":[");
      for (unsigned v = first_variant; v < 2; ++v) {
        if (v == 1 && r.bbs == 0) out.put(',');
        out.put('"');
        out.put(base);
        out.put(extension(v));
        out.put(suffix, suffix_size);
        out.put('"');
      }
      out.put(']');
      int failed = -1;         // the variant whose operation failed
      bool denied_at = false;  // ... on its display file, else its prepared file
      unsigned not_there = 0;  // a move's variants without their prepared file
      for (unsigned v = first_variant; v < 2 && failed < 0; ++v) {
        const unsigned source_bit =
            r.kind == 1 ? (alt <= 2 ? 1u << (2 * alt + v) : 0u) : 1u << (8 + v);
        const bool source_there = r.kind == 4 || (there[i] & source_bit) != 0;
        if (!source_there && r.kind == 2) {
          not_there |= 1u << v;
        } else if (!source_there) {
          failed = static_cast<int>(v);
        } else if (r.kind == 4 && (there[i] & 1u << (10 + v)) == 0) {
          // nothing to delete
        } else if ((there[i] & 1u << (12 + v)) != 0) {
          failed = static_cast<int>(v);
          denied_at = true;
        } else if (r.kind == 2) {
          there[i] &= ~source_bit;  // a move takes its prepared file away
        } else if (r.kind == 4) {
          there[i] &= ~(1u << (10 + v));
        }
      }
      if (r.kind == 1 && failed < 0) {
        unsigned next = alt + 1u;
        if (next > 2 || next > static_cast<std::uint16_t>(r.count - 1)) next = 0;
        r.next = static_cast<std::uint16_t>(next);
        if (r.mode == 1) r.last = stamp;
      }
      out.put(failed >= 0 ? ",\"fails\":true" : ",\"fails\":false");
      // The problem: the failure's, else the moves that had nothing to move.
      // The directories' backslashes come escaped; the names need none.
      const auto source = [&](unsigned v) {
        out.put(data_json);
        out.put(base);
        out.put(extension(v));
        out.put(suffix, suffix_size);
      };
      const auto target = [&](unsigned v) {
        out.put(display_json);
        out.put(r.display);
        out.put(kDisplayExt[v]);
      };
      if (failed >= 0) {
        out.put(",\"problem\":\"");
        if (denied_at) {
          target(static_cast<unsigned>(failed));
        } else {
          source(static_cast<unsigned>(failed));
        }
        out.put(": ");
        out.put(denied_at ? denied : no_file);
        out.put('"');
      } else if (not_there != 0) {
        out.put(",\"problem\":\"");
        for (unsigned v = first_variant; v < 2; ++v) {
          if ((not_there & 1u << v) == 0) continue;
          if (v == 1 && (not_there & 1u) != 0) out.put("; ");
          source(v);
          out.put(" is not there: ");
          target(v);
          out.put(" stays as it is");
        }
        out.put('"');
      }
      out.put("}\n");
      if (!out.line_done()) return 2;
    }
  }
  return out.flush() ? 0 : 2;
}
