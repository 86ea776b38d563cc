// The memory of a flush that prunes a history far over its bound: counted by
// this program's own operator new (counted_memory_testing.h), which can also
// refuse memory past a budget as a memory limit (ulimit -v) does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/history_testing.h"
#include "common/history_writer.h"
#include "platform/counted_memory_testing.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::at;
using testing::change;
using testing::line_at;
using testing::MemoryScope;

// Live bytes allowed past those the test holds when a writer starts: room for
// the writer's block buffers, nothing like the file's size.
constexpr std::size_t kBudget = 4u << 20;

TEST(HistoryPruneMemory, AHistoryFarOverItsBoundIsPrunedInLittleMemory) {
  testing::ScratchDir dir;
  const std::string kept = line_at(at(2027, 12, 24), "KEPT1") + line_at(at(2027, 12, 24), "KEPT2");
  testing::write_history_with_gap(dir, "", 4 * kHistoryMaxBytes, kept);
  std::vector<std::string> told;
  std::size_t peak = 0;
  {
    HistoryWriter h(
        "run", [&](const std::string& m) { told.push_back(m); }, [] { return at(2027, 12, 25); });
    h.add(change(0, "TODAY", "copy", "A", "B"));
    MemoryScope scope(kBudget);
    h.flush();
    peak = scope.peak();
  }
  EXPECT_EQ(told, std::vector<std::string>{});
  EXPECT_LT(peak, kBudget);
  const std::optional<std::string> after = dir.read(kHistoryFileName);
  ASSERT_TRUE(after);
  EXPECT_LE(after->size(), kHistoryPrunedBytes);
  EXPECT_EQ(after->substr(0, kept.size()), kept);  // the zeros' line is gone
  EXPECT_NE(after->find("\tTODAY\t"), std::string::npos);
}

TEST(HistoryPruneMemory, MemoryThatRunsOutIsAWarningAndNoThrow) {
  testing::ScratchDir dir;
  const std::string kept = line_at(at(2027, 12, 24), "KEPT");
  testing::write_history_with_gap(dir, "", kHistoryMaxBytes + 1, kept);
  std::vector<std::string> told;
  told.reserve(4);  // the warning's room, made before memory runs out
  {
    MemoryScope scope(1024);  // less than a block of the file
    HistoryWriter h(
        "run", [&](const std::string& m) { told.push_back(m); }, [] { return at(2027, 12, 25); });
    h.add(change(0, "TODAY", "copy", "A", "B"));
  }  // the writer's end flushes under the limit, and must not throw
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "cannot write the history: KELPDAY.HIS: Cannot allocate memory");
  const std::optional<std::string> after = dir.read(kHistoryFileName);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->size(), kHistoryMaxBytes + 2 + kept.size());  // as it was
}

}  // namespace
}  // namespace kelpday
