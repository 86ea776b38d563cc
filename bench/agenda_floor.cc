// The floor of `kelpday --agenda --json`: a plain loop that does the same
// date arithmetic over the same schedule and writes the same lines, with
// nothing else. It reads KELPDAY.DAT and the data directory of KELPDAY.CFG
// from the current directory, lists that directory once (which prepared
// files are there, for whether a rotation or a copy fails), runs the due
// rules day after day on the records in memory (a rotation's next
// alternative and stamp carried into the next day) and writes one JSON line
// per action to standard output. It tells no "problem", the one field
// where its lines differ from the agenda's; it assumes every display file
// may be replaced and that each prepared file serves one record.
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

namespace {

constexpr std::size_t kRecord = 34;

struct Rec {
  char display[9], source[9];
  std::uint16_t kind, mode, arg, last, day, bbs, count, next;
};

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
long days_from_civil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void civil_from_days(long z, long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// A name field up to its NUL, trailing blanks removed.
std::string trimmed(const char* field) {
  std::size_t n = strnlen(field, 9);
  while (n > 0 && field[n - 1] == ' ') --n;
  return std::string(field, n);
}

std::vector<unsigned char> read_file(const char* name) {
  std::vector<unsigned char> bytes;
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return bytes;
  unsigned char block[65536];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;) {
    bytes.insert(bytes.end(), block, block + got);
  }
  std::fclose(f);
  return bytes;
}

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

}  // namespace

int main(int argc, char** argv) {
  long y = 0;
  unsigned m = 0, d = 0;
  if (argc != 3 || std::sscanf(argv[1], "%ld-%u-%u", &y, &m, &d) != 3) {
    std::fprintf(stderr, "usage: agenda_floor FROM-YYYY-MM-DD DAYS\n");
    return 64;
  }
  const long days = std::atol(argv[2]);
  const std::vector<unsigned char> data = read_file("KELPDAY.DAT");
  std::vector<Rec> recs(data.size() / kRecord);
  std::vector<std::string> display(recs.size()), source(recs.size());
  // The data directory as configured ("KDAT\\" -> "KDAT").
  const std::vector<unsigned char> cfg = read_file("KELPDAY.CFG");
  std::string data_dir;
  for (std::size_t i = 61; i < cfg.size() && i < 122 && cfg[i] != 0; ++i) {
    data_dir += cfg[i] == '\\' ? '/' : static_cast<char>(cfg[i]);
  }
  const std::unordered_set<std::string> prepared = listing(data_dir.empty() ? "." : data_dir);
  // Per record: bit 2a (.Ca) and 2a+1 (.Ba) of the alternatives, 8 and 9
  // .CLR and .BBS.
  std::vector<unsigned> there(recs.size());
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const unsigned char* p = data.data() + i * kRecord;
    Rec& r = recs[i];
    std::memcpy(r.display, p, 9);
    std::memcpy(r.source, p + 9, 9);
    r.kind = u16(p + 18);
    r.mode = u16(p + 20);
    r.arg = u16(p + 22);
    r.last = u16(p + 24);
    r.day = u16(p + 26);
    r.bbs = u16(p + 28);
    r.count = u16(p + 30);
    r.next = u16(p + 32);
    display[i] = trimmed(r.display);
    source[i] = trimmed(r.source);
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
  static char out[1 << 16];
  std::setvbuf(stdout, out, _IOFBF, sizeof out);
  static const char* const kActions[] = {"", "rotate", "move", "copy", "delete"};
  for (long n = first; n < first + days; ++n) {
    long yy = 0;
    unsigned mm = 0, dd = 0;
    civil_from_days(n, yy, mm, dd);
    const unsigned weekday = static_cast<unsigned>((n % 7 + 11) % 7);  // 1970-01-01 was a Thursday
    const auto stamp = static_cast<std::uint16_t>(n - epoch1990);
    char date[48];
    std::snprintf(date, sizeof date, "%04ld-%02u-%02u", yy, mm, dd);
    for (std::size_t i = 0; i < recs.size(); ++i) {
      Rec& r = recs[i];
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
      std::printf("{\"date\":\"%s\",\"record\":%zu,\"display\":\"%s\",\"action\":\"%s\"", date, i,
                  display[i].c_str(), kActions[r.kind]);
      bool fails = false;
      if (r.kind == 1) {
        const unsigned alt = r.next;
        std::printf(",\"alternative\":%u", alt);
        // The date an every-N-days stamp stands for (the schedule holds day
        // counts since 1990).
        if (r.mode == 1 && r.last != 0) {
          long ly = 0;
          unsigned lm = 0, ld = 0;
          civil_from_days(epoch1990 + r.last, ly, lm, ld);
          std::printf(",\"last_rotation\":\"%04ld-%02u-%02u\"", ly, lm, ld);
        }
        std::printf(",\"files\":[");
        if (r.bbs == 0) std::printf("\"%s.C%u\",", source[i].c_str(), alt);
        std::printf("\"%s.B%u\"]", source[i].c_str(), alt);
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
        std::printf(",\"files\":[");
        if (r.bbs == 0) std::printf("\"%s.CLR\",", base.c_str());
        std::printf("\"%s.BBS\"]", base.c_str());
        const unsigned need = (r.bbs == 0 ? 1u << 8 : 0u) | 1u << 9;
        if (r.kind == 3) fails = (there[i] & need) != need;
        // A move takes its prepared files away: they are not there next year.
        if (r.kind == 2) there[i] &= ~need;
      }
      std::printf(",\"fails\":%s}\n", fails ? "true" : "false");
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 2;
}
