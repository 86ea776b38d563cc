#include "cli/schedule_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>

#include "platform/file.h"

namespace kelpday {
namespace {

bool equal_without_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast is needed because toupper is undefined for negative char values.
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string base_name_of(const std::string& host_path) {
  const std::size_t slash = host_path.find_last_of('/');
  return slash == std::string::npos ? host_path : host_path.substr(slash + 1);
}

}  // namespace

bool is_schedule_file_name(std::string_view base_name) {
  constexpr std::string_view kPrefix = "KELPDAY.";
  // Something must follow the dot: "KELPDAY." alone is no match.
  return equal_without_case(base_name, "KDYTEMP.220") ||
         (base_name.size() > kPrefix.size() &&
          equal_without_case(base_name.substr(0, kPrefix.size()), kPrefix));
}

bool is_schedule_file(const std::string& host_path) {
  struct stat here {};
  struct stat dir {};
  if (::stat(".", &here) != 0) return false;
  if (::stat(host_parent_dir(host_path).c_str(), &dir) == 0 && same_file(dir, here) &&
      is_schedule_file_name(base_name_of(host_path))) {
    return true;
  }
  struct stat target {};
  if (::stat(host_path.c_str(), &target) != 0) return false;
  DIR* d = ::opendir(".");
  if (d == nullptr) return false;
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    struct stat st {};
    if (is_schedule_file_name(e->d_name) && ::stat(e->d_name, &st) == 0 && same_file(st, target)) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace kelpday
