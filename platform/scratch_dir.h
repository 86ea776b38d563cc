// Test fixtures for code that touches the disk or the environment.
//
// ScratchDir makes a fresh directory under $TMPDIR (or /tmp), makes it the
// current directory and removes it, with everything in it, at the end.
// ScopedEnv sets or removes one environment variable and puts it back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelpday::testing {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Host path of a name inside the directory.
  std::string at(std::string_view name) const;
  // Writes a file (relative to the directory) with the given bytes.
  void write(std::string_view name, std::string_view bytes) const;
  // The bytes of a regular file, nullopt when there is none or it cannot
  // be read.
  std::optional<std::string> read(std::string_view name) const;
  bool exists(std::string_view name) const;
  void mkdir(std::string_view name) const;

 private:
  std::string path_;
  std::string old_cwd_;
};

class ScopedEnv {
 public:
  // value nullopt: the variable is removed for the scope.
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace kelpday::testing
