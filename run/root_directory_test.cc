#include "run/root_directory.h"

#include <gtest/gtest.h>

namespace kelpday {
namespace {

TEST(RootDirectory, NamesTheFieldThatIsTheRoot) {
  const struct {
    const char* display;
    const char* data;
    const char* field;  // nullptr: a run may go on
  } cases[] = {
      {"\\", "KDAT\\", "Spitfire Display Path"},
      {"DISP\\", "\\", "KELPDAY Data Path"},
      {"/", "/", "Spitfire Display Path"},
      {"DISP\\", "/tmp/../", "KELPDAY Data Path"},
      {"DISP\\", "KDAT\\", nullptr},
      {"/tmp/", "", nullptr},  // an empty field names the current directory
  };
  for (const auto& c : cases) {
    const RootDirectory root = root_directory({c.display, c.data});
    if (c.field == nullptr) {
      EXPECT_EQ(root.field, nullptr) << c.display << " " << c.data;
    } else {
      ASSERT_NE(root.field, nullptr) << c.display << " " << c.data;
      EXPECT_STREQ(root.field, c.field);
      EXPECT_EQ(root.path, root.field[0] == 'S' ? c.display : c.data);
    }
  }
}

}  // namespace
}  // namespace kelpday
