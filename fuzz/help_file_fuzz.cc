// Fuzz target: the help file KELPDAY.HLP as the help window reads it: its
// index, every category's pages and their cross-references. Nothing may
// read outside the file, and a page never holds more than the text area.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "help/help_file.h"

namespace {

void check_page(const kelpday::HelpPage& page) {
  using namespace kelpday;
  if (page.rows.size() > static_cast<std::size_t>(kHelpTextRows)) std::abort();
  for (const std::string& row : page.rows) {
    if (row.size() > static_cast<std::size_t>(kHelpTextCols)) std::abort();
  }
  for (const HelpCrossRef& ref : page.refs) {
    if (ref.row < 0 || ref.row >= kHelpTextRows || ref.col < 0 || ref.width < 0 ||
        ref.col + ref.width > kHelpTextCols) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpday;
  MemoryHelpSource source(std::string(reinterpret_cast<const char*>(data), size));
  HelpFile file(source);
  if (!file.has_index()) return 0;
  int entries = 0;
  for (const HelpIndexRecord& entry : file.index()) {
    if (entry.name.size() > kHelpNameSize) std::abort();
    if (++entries > 8) break;  // enough to reach every path of the reader
    const HelpPageStart start = file.find_page(entry.offset, 3);
    if (start.number < 0 || start.number > 3) std::abort();
    check_page(file.read_page(entry.offset));
    const HelpPage page = file.read_page(start.offset);
    check_page(page);
    for (const HelpCrossRef& ref : page.refs) (void)file.find_name(ref.name);
    (void)file.find_category(entry.category);
  }
  return 0;
}
