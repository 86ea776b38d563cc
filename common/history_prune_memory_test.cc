// The memory of a flush that prunes a history far over its bound: counted by
// this program's own operator new, which can also refuse memory past a
// budget as a memory limit (ulimit -v) does.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "common/history_testing.h"
#include "common/history_writer.h"
#include "platform/scratch_dir.h"

namespace {

std::atomic<std::size_t> g_live{0};     // bytes allocated and not freed
std::atomic<std::size_t> g_peak{0};     // the most of them since counting began
std::atomic<std::size_t> g_limit{0};    // refused past this many live bytes; 0: none

// Room before each block for its size, kept aligned for any type.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* allocate(std::size_t n) noexcept {
  const std::size_t limit = g_limit.load();
  if (limit != 0 && g_live.load() + n > limit) return nullptr;
  void* p = std::malloc(n + kHeader);
  if (p == nullptr) return nullptr;
  *static_cast<std::size_t*>(p) = n;
  const std::size_t live = g_live.fetch_add(n) + n;
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(p) + kHeader;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  g_live.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t n) {
  void* p = allocate(n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace kelpday {
namespace {

using testing::at;
using testing::change;
using testing::line_at;

// Live bytes allowed past those the test holds when a writer starts: room for
// the writer's block buffers, nothing like the file's size.
constexpr std::size_t kBudget = 4u << 20;

// Memory counted and limited while it lives: peak() is the most the scope
// held at once beyond what was live when it began.
class MemoryScope {
 public:
  explicit MemoryScope(std::size_t budget) : base_(g_live.load()) {
    g_peak.store(base_);
    g_limit.store(base_ + budget);
  }
  ~MemoryScope() { g_limit.store(0); }
  std::size_t peak() const { return g_peak.load() - base_; }

 private:
  std::size_t base_;
};

// A history of `zeros` bytes of a sparse file (no line end in them) and a
// line end, then `lines`: the shape a runaway history or a damaged disk
// leaves, made without writing the zeros.
void make_history(const testing::ScratchDir& dir, std::uint64_t zeros, const std::string& lines) {
  const int fd = ::open(dir.at(kHistoryFileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(zeros)), 0);
  const std::string tail = "\n" + lines;
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(zeros)),
            static_cast<ssize_t>(tail.size()));
  ASSERT_EQ(::close(fd), 0);
}

TEST(HistoryPruneMemory, AHistoryFarOverItsBoundIsPrunedInLittleMemory) {
  testing::ScratchDir dir;
  const std::string kept = line_at(at(2027, 12, 24), "KEPT1") + line_at(at(2027, 12, 24), "KEPT2");
  make_history(dir, 4 * kHistoryMaxBytes, kept);
  std::vector<std::string> told;
  std::size_t peak = 0;
  {
    HistoryWriter h("run", [&](const std::string& m) { told.push_back(m); },
                    [] { return at(2027, 12, 25); });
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
  make_history(dir, kHistoryMaxBytes + 1, kept);
  std::vector<std::string> told;
  told.reserve(4);  // the warning's room, made before memory runs out
  {
    MemoryScope scope(1024);  // less than a block of the file
    HistoryWriter h("run", [&](const std::string& m) { told.push_back(m); },
                    [] { return at(2027, 12, 25); });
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
