#include "platform/host_path.h"

#include <gtest/gtest.h>

namespace kelpday {
namespace {

TEST(HostParentDir, DirectoryPartOfAHostPath) {
  struct Case {
    const char* path;
    const char* parent;
  };
  const Case cases[] = {
      {"KELPDAY.DAT", "."},   {"/KELPDAY.DAT", "/"}, {"/bbs/disp/A.CLR", "/bbs/disp"},
      {"disp/A.CLR", "disp"}, {"./A.CLR", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(host_parent_dir(c.path), c.parent) << c.path;
}

}  // namespace
}  // namespace kelpday
