#include "common/history_file.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "common/history_testing.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::at;
using testing::change;
using testing::line_at;
using testing::read_all;

TEST(ReadHistory, SinceAndUntilTakeWholeDays) {
  testing::ScratchDir dir;
  std::string text;
  for (int d = 20; d <= 26; ++d) text += line_at(at(2027, 12, d, 23, 59, 59), std::to_string(d));
  dir.write(kHistoryFileName, text);
  struct Case {
    std::optional<CivilDate> since, until;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{}, {}, {"20", "21", "22", "23", "24", "25", "26"}},
      {make_date(2027, 12, 24), {}, {"24", "25", "26"}},
      {{}, make_date(2027, 12, 21), {"20", "21"}},
      {make_date(2027, 12, 22), make_date(2027, 12, 22), {"22"}},
      {make_date(2028, 1, 1), {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const HistoryEntry& e : read_all(c.since, c.until)) names.push_back(e.name);
    EXPECT_EQ(names, c.names) << (c.since ? c.since->day : 0) << ".." << (c.until ? c.until->day : 0);
  }
}

TEST(ReadHistory, NoHistoryIsNoLine) {
  testing::ScratchDir dir;
  HistoryRead read;
  EXPECT_TRUE(read_all({}, {}, &read).empty());
  EXPECT_FALSE(read.present);
}

}  // namespace
}  // namespace kelpday
