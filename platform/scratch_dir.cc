#include "platform/scratch_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kelpday::testing {

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kelpday-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer with its own
  // terminating null.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
  old_cwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Leaves the directory before removing it. The error_code forms keep a failed clean-up from
  // throwing out of the destructor.
  std::filesystem::current_path(old_cwd_, ec);
  // Give back write bits that a test took away, so that removal works.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // The mode is set before the increment that enters the directory, so one without read
    // permission can still be walked.
    if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0700);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::at(std::string_view name) const { return path_ + "/" + std::string(name); }

void ScratchDir::write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(at(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + at(name));
}

std::optional<std::string> ScratchDir::read(std::string_view name) const {
  std::error_code ec;
  // Follows symbolic links, so a link gives its target's bytes. A FIFO is turned away here, before
  // an open that could block.
  if (!std::filesystem::is_regular_file(at(name), ec)) return std::nullopt;
  std::ifstream in(at(name), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ScratchDir::exists(std::string_view name) const {
  struct stat st {};
  return ::lstat(at(name).c_str(), &st) == 0;
}

void ScratchDir::mkdir(std::string_view name) const {
  std::filesystem::create_directories(at(name));
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // Copied before the change, since setenv may invalidate the pointer. old_ stays empty for an
  // unset variable, which differs from one set to "".
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    ::setenv(name_.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

}  // namespace kelpday::testing
