#include "commit/disk_probe.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file.h"

namespace kelpday {

ProbedFile DiskProbe::probe(const std::string& dos_name) { return probe(dos_name, true); }

ProbedFile DiskProbe::glance(const std::string& dos_name) { return probe(dos_name, false); }

void DiskProbe::expect_bases(const std::vector<std::string>& bases) {
  FoldedBases folded;
  for (const std::string& b : bases) folded.insert(folded_name(b.substr(0, b.find('.'))));
  listings_.narrow(std::move(folded));
}

void DiskProbe::look_at(const std::string& dos_name, ProbedFile& file) {
  if (file.found_at == 0 || file.found_at > glanced_.size())
    return FileProbe::look_at(dos_name, file);
  const auto& [dir, name] = glanced_[file.found_at - 1];
  // As probe tells them: nothing when the file cannot be looked at.
  struct stat st {};
  const bool there = ::fstatat(dir, name.c_str(), &st, 0) == 0;
  file.read_only = there && has_read_only_attribute(st);
  file.size = there ? static_cast<std::uint64_t>(st.st_size) : 0;
  file.looked_at = true;
}

ProbedFile DiskProbe::probe(const std::string& dos_name, bool look) {
  ProbedFile f;
  const auto [dir_name, leaf] = split_dos_name(dos_name);
  const DirectoryListing& d = listings_.of(dir_name);
  if (!d.where().ok) {
    f.unusable = IoFailure{dos_name, d.where().err, d.where().error}.message();
    return f;
  }
  f.dir_error = d.create_error();
  f.key = d.key() + "/" + folded_name(leaf);
  const DirectoryListing::Found found = d.find(leaf);
  if (found.what == DirectoryListing::Found::What::ambiguous) {
    f.unusable = IoFailure{dos_name, EINVAL, found.ambiguity}.message();
    return f;
  }
  if (found.what == DirectoryListing::Found::What::missing) return f;
  // Spellings that differ only in case are different files when both are there.
  if (found.several) f.key = d.key() + "/\n" + found.name;
  // The listing's word that it is a regular file is enough to go on.
  if (!look && found.regular) {
    f.exists = true;
    f.looked_at = false;
    glanced_.emplace_back(d.fd(), found.name);
    f.found_at = static_cast<std::uint32_t>(glanced_.size());
    return f;
  }
  struct stat st {};
  if (::fstatat(d.fd(), found.name.c_str(), &st, 0) != 0) return f;
  f.is_directory = S_ISDIR(st.st_mode);
  f.exists = !f.is_directory;
  f.read_only = has_read_only_attribute(st);
  f.size = static_cast<std::uint64_t>(st.st_size);
  return f;
}

}  // namespace kelpday
