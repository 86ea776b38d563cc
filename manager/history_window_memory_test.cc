// The memory of the History window over a history far larger than the rows
// it shows: counted by this program's own operator new
// (counted_memory_testing.h).
#include <gtest/gtest.h>

#include <string>

#include "common/history_file.h"
#include "common/history_testing.h"
#include "kit/keys.h"
#include "manager/file_commands.h"
#include "manager/manager_fixture.h"
#include "platform/counted_memory_testing.h"

namespace kelpday {
namespace {

// Room for a read block (64 KiB), the entries kept near those shown and
// the screen: nothing like the history's size, nor like an entry kept for
// each one paged past.
constexpr std::size_t kBudget = 256u << 10;

std::string entries(int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n) {
    text += testing::line_at(testing::at(2027, 12, 25, 1, n / 60 % 60, n % 60),
                             "E" + std::to_string(n));
  }
  return text;
}

class HistoryWindowMemoryTest : public testing::ManagerTest {
 protected:
  // Whether the window's first row is entry n.
  static bool first_row_is(int n) {
    return screen_row(3).find(" E" + std::to_string(n) + ":") != std::string::npos;
  }
};

// 3,000 entries, 256 MiB that are no line (a damaged disk's zeros), 3,000
// entries: paged from the newest across the gap to the oldest and back.
TEST_F(HistoryWindowMemoryTest, AHugeHistoryIsPagedInLittleMemory) {
  testing::write_history_with_gap(dir_, entries(1, 3000), 256u << 20, entries(3001, 6000));
  keys_.then([] { EXPECT_TRUE(first_row_is(6000)) << screen_row(3); });
  for (int page = 0; page < 170; ++page) keys_.add(kit::kKeyPgDn);
  keys_.then([] { EXPECT_TRUE(first_row_is(6000 - 170 * 19)) << screen_row(3); });
  keys_.add(kit::kKeyEnd);
  keys_.then([] { EXPECT_TRUE(first_row_is(19)) << screen_row(3); });
  keys_.add(kit::kKeyHome);
  keys_.then([] { EXPECT_TRUE(first_row_is(6000)) << screen_row(3); });
  keys_.add(kit::kKeyEsc);
  std::size_t peak = 0;
  {
    testing::MemoryScope scope(kBudget);
    view_history_command();
    peak = scope.peak();
  }
  EXPECT_TRUE(keys_.done());
  EXPECT_LT(peak, kBudget);
}

}  // namespace
}  // namespace kelpday
