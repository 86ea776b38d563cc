// Numbers kept by the text of a name, for a model that meets tens of
// thousands of file names once each and looks each up a few times: an
// open-addressed table of slots in one array, the names one after another
// in one buffer, so that a look-up touches one slot and one name, and the
// table is made and freed in a few allocations.
//
//   NameTable t;
//   t.insert("KDAT\\NEWS.B0", 7);
//   t.find("KDAT\\NEWS.B0");  // 7
//   t.find("KDAT\\NEWS.B1");  // NameTable::npos
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelpday {

class NameTable {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // The number kept under the name; npos when there is none.
  std::size_t find(std::string_view name) const;
  // Keeps `number` (below 2^32 - 1) under the name, in place of the number
  // it had.
  void insert(std::string_view name, std::size_t number);
  std::size_t size() const { return count_; }
  // Makes room for `names` names in all, of `text` bytes, so that the
  // table grows no more until it holds them.
  void reserve(std::size_t names, std::size_t text);

 private:
  // Four to a cache line.
  static constexpr std::uint32_t kFree = 0xffffffffu;
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t at = 0;    // the name's place in text_
    std::uint32_t size = 0;  // its length
    std::uint32_t number = kFree;
  };
  static std::uint32_t hash_of(std::string_view name);
  // The slot that holds the name, or the free one where it goes.
  std::size_t slot_of(std::string_view name, std::uint32_t hash) const;
  void grow();
  // Spreads the names over `slots` slots (a power of two).
  void rehash(std::size_t slots);

  std::vector<Slot> slots_;  // a power of two of them, at most half used
  std::string text_;
  std::size_t count_ = 0;
};

}  // namespace kelpday
