#include "engine/file_probe.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <unordered_map>

#include "platform/dos_path.h"
#include "platform/file.h"

namespace kelpday {
namespace {

std::string folded(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The directory part of a DOS name (up to and with its last separator, or
// a bare drive) and its last component.
std::pair<std::string, std::string> split(const std::string& dos_name) {
  const std::size_t sep = dos_name.find_last_of("\\/");
  if (sep != std::string::npos) return {dos_name.substr(0, sep + 1), dos_name.substr(sep + 1)};
  if (dos_name.size() >= 2 && dos_name[1] == ':') return {dos_name.substr(0, 2), dos_name.substr(2)};
  return {{}, dos_name};
}

}  // namespace

struct DiskProbe::Directory {
  ResolvedPath where;
  std::string key;    // the directory's own key: its real path when it is there
  int create_error = 0;
  // Entry names by their case-folded spelling, in the order the directory
  // lists them.
  std::unordered_map<std::string, std::vector<std::string>> entries;
};

DiskProbe::DiskProbe() = default;
DiskProbe::~DiskProbe() = default;

DiskProbe::Directory& DiskProbe::directory(const std::string& dos_dir) {
  std::unique_ptr<Directory>& slot = directories_[dos_dir];
  if (slot) return *slot;
  slot = std::make_unique<Directory>();
  Directory& d = *slot;
  d.where = resolve_dos_path(dos_dir.empty() ? std::string(".") : dos_dir);
  if (!d.where.ok) return d;
  d.key = d.where.host;
  struct stat st;
  if (::stat(d.where.host.c_str(), &st) != 0) {
    d.create_error = errno;
    return d;
  }
  if (!S_ISDIR(st.st_mode)) {
    d.create_error = ENOTDIR;
    return d;
  }
  if (::access(d.where.host.c_str(), W_OK | X_OK) != 0) d.create_error = errno;
  char real[PATH_MAX];
  if (::realpath(d.where.host.c_str(), real) != nullptr) d.key = real;
  if (DIR* dir = ::opendir(d.where.host.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") d.entries[folded(name)].push_back(name);
    }
    ::closedir(dir);
  }
  return d;
}

ProbedFile DiskProbe::probe(const std::string& dos_name) {
  ProbedFile f;
  const auto [dir_name, leaf] = split(dos_name);
  const Directory& d = directory(dir_name);
  if (!d.where.ok) {
    f.unusable = IoFailure{dos_name, d.where.err, d.where.error}.message();
    return f;
  }
  f.dir_error = d.create_error;
  f.key = d.key + "/" + folded(leaf);
  const auto it = d.entries.find(folded(leaf));
  if (it == d.entries.end()) return f;
  const std::vector<std::string>& candidates = it->second;
  std::string found;
  for (const std::string& c : candidates) {
    if (c == leaf) found = c;
  }
  if (found.empty() && candidates.size() > 1) {
    std::string sentence = "name " + leaf + " is ambiguous:";
    for (const std::string& c : candidates) sentence += " " + c;
    f.unusable = IoFailure{dos_name, EINVAL, sentence}.message();
    return f;
  }
  if (found.empty()) found = candidates.front();
  // Spellings that differ only in case are different files when both are there.
  if (candidates.size() > 1) f.key = d.key + "/\n" + found;
  struct stat st;
  const std::string host = d.where.host + "/" + found;
  if (::stat(host.c_str(), &st) != 0) return f;
  f.is_directory = S_ISDIR(st.st_mode);
  f.exists = !f.is_directory;
  f.read_only = S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
  f.size = static_cast<std::uint64_t>(st.st_size);
  return f;
}

}  // namespace kelpday
