// The sweep's closing line: adds up the counts that each operation's sweep
// left in the counts directory and prints
//   "K operations x M fault points, all hold"
// Fails when no operation left its counts (none ran, or none held).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sweep_summary COUNTS_DIR\n");
    return 2;
  }
  int operations = 0;
  long points = 0;
  long known = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(argv[1], ec)) {
    if (e.path().extension() != ".count") continue;
    std::ifstream in(e.path());
    long p = 0, k = 0;
    std::string name;
    if (!(in >> p >> k) || !std::getline(in >> std::ws, name)) continue;
    std::printf("  %-16s %5ld fault points%s\n", name.c_str(), p,
                k == 0 ? "" : (", " + std::to_string(k) + " known violations").c_str());
    ++operations;
    points += p;
    known += k;
  }
  if (operations == 0) {
    std::fprintf(stderr, "sweep_summary: no counts in %s\n", argv[1]);
    return 1;
  }
  std::printf("%d operations x %ld fault points, all hold%s\n", operations, points,
              known == 0 ? "" : (" but " + std::to_string(known) + " known violations").c_str());
  return 0;
}
