#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace kelpday {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Only A to Z are folded, whatever the locale; other bytes must match exactly.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_without_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// An empty `dir` means the current directory and adds no prefix. A `dir` that ends in a slash gets
// no second one, so "/" and "tmp" give "/tmp".
std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

bool entry_exists(const std::string& host) {
  struct stat st {};
  return ::lstat(host.c_str(), &st) == 0;
}

enum class Lookup { kFound, kMissing, kAmbiguous };

// Finds `name` in the host directory `dir`: the exact spelling first, else
// the single entry that differs only in case. `found` gets the entry's name.
Lookup look_up(const std::string& dir, std::string_view name, std::string& found,
               std::vector<std::string>& candidates) {
  // Kept as they are, not folded away: "DATA\..\AMB" becomes "Data/../Amb".
  if (name == "." || name == "..") {
    found = std::string(name);
    return Lookup::kFound;
  }
  if (entry_exists(join(dir, name))) {
    found = std::string(name);
    return Lookup::kFound;
  }
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  // A directory that cannot be read counts as one without the entry, so the name keeps its
  // spelling.
  if (d == nullptr) return Lookup::kMissing;
  while (const dirent* e = ::readdir(d)) {
    if (same_without_case(e->d_name, name)) candidates.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (candidates.empty()) return Lookup::kMissing;
  if (candidates.size() > 1) return Lookup::kAmbiguous;
  found = candidates.front();
  return Lookup::kFound;
}

ResolvedPath failure(int err, std::string sentence) {
  ResolvedPath r;
  r.err = err;
  r.error = std::move(sentence);
  return r;
}

}  // namespace

ResolvedPath resolve_dos_path(std::string_view dos_name) {
  if (dos_name.empty()) return failure(ENOENT, "empty file name");
  if (dos_name.find('\0') != std::string_view::npos) {
    return failure(EINVAL, "file name holds a NUL character");
  }

  std::string host;
  std::string_view rest = dos_name;
  // A drive has no current directory of its own: "C:DATA" and "C:\DATA" give the same path, since
  // the loop below skips leading separators.
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    char letter = rest[0];
    if (letter >= 'a') letter = static_cast<char>(letter - 'a' + 'A');
    std::string var = std::string("KELPDAY_DRIVE_") + letter;
    const char* root = std::getenv(var.c_str());
    if (root == nullptr || *root == '\0') {
      return failure(ENOENT, std::string("drive ") + letter + ": is not mapped (set " + var + ")");
    }
    host = root;
    rest.remove_prefix(2);
  } else if (is_separator(rest.front())) {
    host = "/";
  }

  ResolvedPath r;
  // Cleared at the first missing component; nothing below it can exist, so later ones are not
  // looked up.
  bool looking = true;
  while (!rest.empty()) {
    while (!rest.empty() && is_separator(rest.front())) rest.remove_prefix(1);
    if (rest.empty()) break;
    std::size_t end = 0;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    std::string_view component = rest.substr(0, end);
    rest.remove_prefix(end);

    std::string found(component);
    if (looking) {
      std::vector<std::string> candidates;
      switch (look_up(host, component, found, candidates)) {
        case Lookup::kFound:
          break;
        case Lookup::kMissing:
          looking = false;
          found = std::string(component);
          break;
        case Lookup::kAmbiguous: {
          std::string sentence = "name " + std::string(component) + " is ambiguous:";
          for (const auto& c : candidates) sentence += " " + c;
          return failure(EINVAL, sentence);
        }
      }
    }
    host = join(host, found);
  }
  if (host.empty()) host = ".";
  r.ok = true;
  r.host = host;
  // Checked on the finished path as well: a bare "C:" never enters the loop, and "." or ".." is
  // accepted without a look at the disk.
  r.exists = looking && entry_exists(host);
  return r;
}

bool resolves_to_host_root(std::string_view dos_name) {
  const ResolvedPath r = resolve_dos_path(dos_name);
  if (!r.ok) return false;
  // The longest part that exists, with its links followed; the components
  // after it are applied by name.
  std::string head = r.host;
  std::vector<std::string> tail;
  char real[PATH_MAX];
  // Moves components from the end of `head` to `tail` until the rest exists. "/no-such-dir/.."
  // ends with head "/" and tail "no-such-dir", "..", which cancel out below: the root.
  while (::realpath(head.c_str(), real) == nullptr) {
    const std::size_t slash = head.find_last_of('/');
    if (slash == std::string::npos) {
      tail.insert(tail.begin(), head);
      head = ".";
      if (::realpath(".", real) == nullptr) return false;
      break;
    }
    tail.insert(tail.begin(), head.substr(slash + 1));
    // A slash at position 0 is the root itself and must stay, or `head` would become empty.
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
  std::vector<std::string> parts;
  const std::string base = real;
  // Starts after the leading slash: "/srv/data" gives two parts, "/" gives none.
  for (std::size_t i = 1; i < base.size();) {
    const std::size_t end = std::min(base.find('/', i), base.size());
    parts.push_back(base.substr(i, end - i));
    i = end + 1;
  }
  for (const std::string& part : tail) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // As on the host, ".." at the root stays at the root.
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  return parts.empty();
}

}  // namespace kelpday
