// Test support: a program's own operator new that counts the bytes live and
// their peak, and can refuse memory past a budget as a memory limit
// (ulimit -v) does; MemoryScope counts and limits while it lives.
//
//   MemoryScope scope(4u << 20);
//   work();
//   EXPECT_LT(scope.peak(), 4u << 20);
//
// The header defines the replacement operators new and delete: include it
// in one file of a test program only, a program of its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace kelpday::testing {

inline std::atomic<std::size_t> g_live{0};   // bytes allocated and not freed
inline std::atomic<std::size_t> g_peak{0};   // the most of them since counting began
inline std::atomic<std::size_t> g_limit{0};  // refused past this many live bytes; 0: none

// Room before each block for its size, kept aligned for any type.
inline constexpr std::size_t kHeader = alignof(std::max_align_t);

inline void* allocate(std::size_t n) noexcept {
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

inline void release(void* p) noexcept {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  g_live.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}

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

}  // namespace kelpday::testing

void* operator new(std::size_t n) {
  void* p = kelpday::testing::allocate(n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return kelpday::testing::allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return kelpday::testing::allocate(n);
}
void operator delete(void* p) noexcept { kelpday::testing::release(p); }
void operator delete[](void* p) noexcept { kelpday::testing::release(p); }
void operator delete(void* p, std::size_t) noexcept { kelpday::testing::release(p); }
void operator delete[](void* p, std::size_t) noexcept { kelpday::testing::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { kelpday::testing::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { kelpday::testing::release(p); }
