// The floor of `kelpday --agenda --json`: a plain loop that does the same
// date arithmetic over the same schedule and writes the same lines, with
// nothing else. It reads KELPDAY.DAT and the data directory of KELPDAY.CFG
// from the current directory, lists that directory once (which prepared
// files are there, for whether a rotation or a copy fails), runs the due
// rules day after day on the records in memory (a rotation's next
// alternative and stamp carried into the next day) and writes one JSON line
// per action to standard output, formatted by hand into a buffer written
// out 1 MB at a time. It tells no "problem", the one field where its lines
// differ from the agenda's; it assumes every display file may be replaced
// and that each prepared file serves one record.
//
//   agenda_floor FROM-YYYY-MM-DD DAYS > lines
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include <dirent.h>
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
    const char text[10] = {static_cast<char>('0' + y / 1000 % 10), static_cast<char>('0' + y / 100 % 10),
                           static_cast<char>('0' + y / 10 % 10),   static_cast<char>('0' + y % 10),
                           '-', static_cast<char>('0' + m / 10),    static_cast<char>('0' + m % 10),
                           '-', static_cast<char>('0' + d / 10),    static_cast<char>('0' + d % 10)};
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
  std::vector<std::string> display(recs.size()), source(recs.size());
  const std::string data_dir = kelpday::bench::configured_directory(61);
  const std::unordered_set<std::string> prepared = listing(data_dir);
  // Per record: bit 2a (.Ca) and 2a+1 (.Ba) of the alternatives, 8 and 9
  // .CLR and .BBS.
  std::vector<unsigned> there(recs.size());
  for (std::size_t i = 0; i < recs.size(); ++i) {
    display[i] = recs[i].display;
    source[i] = recs[i].source;
    std::string up = source[i];
    for (char& c : up) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (unsigned a = 0; a < 3; ++a) {
      if (prepared.count(up + ".C" + std::to_string(a))) there[i] |= 1u << (2 * a);
      if (prepared.count(up + ".B" + std::to_string(a))) there[i] |= 1u << (2 * a + 1);
    }
    if (prepared.count(up + ".CLR")) there[i] |= 1u << 8;
    if (prepared.count(up + ".BBS")) there[i] |= 1u << 9;
  }
  const long first = days_from_civil(y, m, d);
  const long epoch1990 = days_from_civil(1990, 1, 1);
  Out out;
  static const char* const kActions[] = {"", "rotate", "move", "copy", "delete"};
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
      out.put(display[i]);
      out.put("\",\"action\":\"");
      out.put(kActions[r.kind]);
      out.put('"');
      bool fails = false;
      if (r.kind == 1) {
        const unsigned alt = r.next;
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
        out.put(",\"files\":[");
        if (r.bbs == 0) {
          out.put('"');
          out.put(source[i]);
          out.put(".C");
          out.number(alt);
          out.put("\",");
        }
        out.put('"');
        out.put(source[i]);
        out.put(".B");
        out.number(alt);
        out.put("\"]");
        const unsigned need = (r.bbs == 0 ? 1u << (2 * alt) : 0u) | 1u << (2 * alt + 1);
        fails = alt > 2 || (there[i] & need) != need;
        if (!fails) {
          unsigned next = alt + 1u;
          if (next > 2 || next > static_cast<std::uint16_t>(r.count - 1)) next = 0;
          r.next = static_cast<std::uint16_t>(next);
          if (r.mode == 1) r.last = stamp;
        }
      } else {
        const std::string& base = r.kind == 4 ? display[i] : source[i];
        out.put(",\"files\":[");
        if (r.bbs == 0) {
          out.put('"');
          out.put(base);
          out.put(".CLR\",");
        }
        out.put('"');
        out.put(base);
        out.put(".BBS\"]");
        const unsigned need = (r.bbs == 0 ? 1u << 8 : 0u) | 1u << 9;
        if (r.kind == 3) fails = (there[i] & need) != need;
        // A move takes its prepared files away: they are not there next year.
        if (r.kind == 2) there[i] &= ~need;
      }
      out.put(fails ? ",\"fails\":true}\n" : ",\"fails\":false}\n");
      if (!out.line_done()) return 2;
    }
  }
  return out.flush() ? 0 : 2;
}
