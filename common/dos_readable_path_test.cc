#include "common/dos_readable_path.h"

#include <gtest/gtest.h>

namespace kelpday {
namespace {

TEST(DosReadablePath, WhatTheDosProgramsCannotRead) {
  struct Case {
    const char* path;
    const char* reason;  // nullptr: readable
  };
  const Case cases[] = {
      {"C:\\SF\\DISP\\", nullptr},
      {"DISP\\", nullptr},
      {"\\BBS\\KDAT.OLD\\", nullptr},
      {"..\\KDAT\\", nullptr},
      {"/srv/bbs/disp/", "'/' is no DOS separator"},
      {"C:\\SF\\DISP/", "'/' is no DOS separator"},
      {"C:\\SPITFIRE\\DISPLAYFILES\\", "a name longer than 8.3"},
      {"C:\\SF\\DISP.FILES\\", "a name longer than 8.3"},
      {"C:\\SF\\A.B.C\\", "a name longer than 8.3"},
      {"C:\\MY BBS\\", "a blank in a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<std::string> reason = dos_unreadable_reason(c.path);
    if (c.reason == nullptr) {
      EXPECT_FALSE(reason) << *reason;
    } else {
      EXPECT_EQ(reason.value_or("readable"), c.reason);
    }
  }
}

}  // namespace
}  // namespace kelpday
