// The floor of `kelpday --preview NAME --date DATE`: the least a preview
// of one display file over a large schedule must do, as a plain loop. It
// reads KELPDAY.DAT and KELPDAY.CFG from the current directory, cuts the
// schedule down to the records that can change NAME.CLR (those that write
// or delete it, and, grown until nothing more joins, those that write,
// delete or move away a file of a record already taken), finds their files
// without regard to case in one pass over each directory's entries, keeping
// the entries whose folded name is one of them (a regular file by the
// listing's word), runs the due rules day after day on those records in
// memory (a rotation's next alternative and stamp carried into the next
// day, its copies in order until one has no source) and then writes the
// content of the file that NAME.CLR will hold, or with --which the line
// that names it. It assumes the directories are two, the records' names
// upper case, no name with two spellings on the disk, every display file
// replaceable and every stamp a day count since 1990.
//
//   preview_floor NAME FIRST-YYYY-MM-DD DAYS [--which] > out
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/floor_schedule.h"

namespace {

using kelpday::bench::FloorRecord;

// A file of the cut: whether it is there, and whose first content it holds.
struct Held {
  bool there = false;
  std::string content;  // the leaf name of the file whose bytes it holds
  std::string path;     // the host path of its content
};

std::string folded(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// The entries of a directory whose folded names are wanted: folded name ->
// the entry's name, empty when it is not a file.
std::unordered_map<std::string, std::string> find_in(
    const std::string& dir, const std::unordered_set<std::string>& wanted) {
  std::unordered_map<std::string, std::string> found;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return found;
  while (const dirent* e = ::readdir(d)) {
    std::string name = folded(e->d_name);
    if (!wanted.contains(name)) continue;
    bool file = e->d_type == DT_REG;
    struct stat st;
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      file = ::stat((dir + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    found[std::move(name)] = file ? e->d_name : "";
  }
  ::closedir(d);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  long y = 0;
  unsigned m = 0, d = 0;
  if (argc < 4 || std::sscanf(argv[2], "%ld-%u-%u", &y, &m, &d) != 3) {
    std::fprintf(stderr, "usage: preview_floor NAME FIRST-YYYY-MM-DD DAYS [--which]\n");
    return 64;
  }
  const std::string name = argv[1];
  const long days = std::atol(argv[3]);
  const bool which = argc > 4 && std::strcmp(argv[4], "--which") == 0;
  std::vector<FloorRecord> recs = kelpday::bench::read_floor_records();
  const std::string display_dir = kelpday::bench::configured_directory(0);
  const std::string data_dir = kelpday::bench::configured_directory(61);

  // The cut: families "D" + display name and "S" + source name.
  std::unordered_multimap<std::string, std::size_t> writers;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (recs[i].kind < 1 || recs[i].kind > 4) continue;
    writers.emplace("D" + recs[i].display, i);
    if (recs[i].kind == 2) writers.emplace("S" + recs[i].source, i);
  }
  std::vector<std::string> pending{"D" + name};
  std::unordered_set<std::string> families{"D" + name};
  std::vector<char> in(recs.size(), 0);
  while (!pending.empty()) {
    const std::string f = pending.back();
    pending.pop_back();
    const auto [from, to] = writers.equal_range(f);
    for (auto it = from; it != to; ++it) {
      const FloorRecord& r = recs[it->second];
      if (in[it->second]) continue;
      in[it->second] = 1;
      for (const std::string& g : {"D" + r.display, r.kind == 4 ? std::string() : "S" + r.source}) {
        if (!g.empty() && families.insert(g).second) pending.push_back(g);
      }
    }
  }
  std::vector<std::size_t> cut;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (in[i]) cut.push_back(i);
  }

  // Their files, found without regard to case.
  const std::string target = name + ".CLR";
  std::unordered_set<std::string> display_names{folded(target)}, data_names;
  for (const std::size_t i : cut) {
    const FloorRecord& r = recs[i];
    for (const char* ext : {".CLR", ".BBS"}) {
      display_names.insert(folded(r.display + ext));
      if (r.kind == 2 || r.kind == 3) data_names.insert(folded(r.source + ext));
    }
    for (int a = 0; r.kind == 1 && a < 3; ++a) {
      for (const char* ext : {".C", ".B"})
        data_names.insert(folded(r.source + ext + std::to_string(a)));
    }
  }
  const auto in_display = find_in(display_dir, display_names);
  const auto in_data = find_in(data_dir, data_names);
  std::unordered_map<std::string, Held> files;
  const auto file = [&](const std::string& dir, const std::string& leaf) -> Held& {
    const auto [it, fresh] = files.try_emplace(dir + leaf);
    if (fresh) {
      const auto& found = dir == display_dir ? in_display : in_data;
      const auto f = found.find(folded(leaf));
      it->second.there = f != found.end() && !f->second.empty();
      it->second.content = leaf;
      it->second.path = dir + (it->second.there ? f->second : leaf);
    }
    return it->second;
  };
  file(display_dir, target);

  std::size_t by = 0;
  long on = 0;
  const char* by_action = "";
  static const char* const kActions[] = {"", "rotate", "move", "copy", "delete"};
  const long first = kelpday::bench::days_from_civil(y, m, d);
  const long epoch1990 = kelpday::bench::days_from_civil(1990, 1, 1);
  for (long n = first; n < first + days; ++n) {
    long yy = 0;
    unsigned mm = 0, dd = 0;
    kelpday::bench::civil_from_days(n, yy, mm, dd);
    const unsigned weekday = kelpday::bench::weekday_of(n);
    const auto stamp = static_cast<std::uint16_t>(n - epoch1990);
    for (const std::size_t i : cut) {
      FloorRecord& r = recs[i];
      bool due = false;
      if (r.kind == 1) {
        due = r.mode == 1   ? static_cast<std::uint16_t>(r.last + r.arg) <= stamp
              : r.mode == 2 ? r.arg == weekday
                            : true;
      } else {
        due = r.last == mm && r.day == dd;
      }
      if (!due) continue;
      bool failed = false;
      for (const char* variant : {"CLR", "BBS"}) {
        if (r.bbs != 0 && variant[0] == 'C') continue;
        Held& to = file(display_dir, r.display + "." + variant);
        const bool onto_target = r.display + "." + variant == target;
        if (r.kind == 4) {
          to.there = false;
        } else {
          const std::string ext = r.kind == 1
                                      ? std::string(".") + variant[0] + std::to_string(r.next)
                                      : std::string(".") + variant;
          Held& from = file(data_dir, r.source + ext);
          if (!from.there) {
            failed = r.kind != 2;
            if (failed) break;
            continue;
          }
          to.there = true;
          to.content = from.content;
          to.path = from.path;
          if (r.kind == 2) from.there = false;
        }
        if (onto_target) {
          by = i;
          on = n;
          by_action = kActions[r.kind];
        }
      }
      if (r.kind == 1 && !failed) {
        unsigned next = r.next + 1u;
        if (next > 2 || next > static_cast<std::uint16_t>(r.count - 1)) next = 0;
        r.next = static_cast<std::uint16_t>(next);
        if (r.mode == 1) r.last = stamp;
      }
    }
  }
  const Held& shown = file(display_dir, target);
  if (!shown.there) return 1;
  if (which) {
    long yy = 0;
    unsigned mm = 0, dd = 0;
    kelpday::bench::civil_from_days(on, yy, mm, dd);
    std::printf("%s (#%zu %s, %s on %04ld-%02u-%02u)\n", shown.content.c_str(), by,
                recs[by].display.c_str(), by_action, yy, mm, dd);
    return std::fflush(stdout) == 0 ? 0 : 2;
  }
  const std::vector<unsigned char> bytes = kelpday::bench::read_whole_file(shown.path.c_str());
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                 std::fflush(stdout) == 0
             ? 0
             : 2;
}
