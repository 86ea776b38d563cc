#include "engine/name_table.h"

namespace kelpday {

// FNV-1a: names are short, and it spreads their last characters (the
// numbers of alternatives) over the whole hash.
std::uint32_t NameTable::hash_of(std::string_view name) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::size_t NameTable::slot_of(std::string_view name, std::uint32_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.number == kFree) return i;
    if (s.hash == hash && std::string_view(text_).substr(s.at, s.size) == name) return i;
  }
}

std::size_t NameTable::find(std::string_view name) const {
  if (slots_.empty()) return npos;
  const std::uint32_t number = slots_[slot_of(name, hash_of(name))].number;
  return number == kFree ? npos : number;
}

void NameTable::grow() { rehash(slots_.empty() ? 64 : slots_.size() * 2); }

void NameTable::reserve(std::size_t names, std::size_t text) {
  std::size_t slots = slots_.empty() ? 64 : slots_.size();
  while (names * 2 > slots) slots *= 2;
  if (slots != slots_.size()) rehash(slots);
  text_.reserve(text);
}

void NameTable::rehash(std::size_t slots) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(slots, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.number == kFree) continue;
    std::size_t i = static_cast<std::size_t>(s.hash) & mask;
    while (slots_[i].number != kFree) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void NameTable::insert(std::string_view name, std::size_t number) {
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const std::uint32_t hash = hash_of(name);
  Slot& s = slots_[slot_of(name, hash)];
  if (s.number == kFree) {
    s.hash = hash;
    s.at = static_cast<std::uint32_t>(text_.size());
    s.size = static_cast<std::uint32_t>(name.size());
    text_.append(name);
    ++count_;
  }
  s.number = static_cast<std::uint32_t>(number);
}

}  // namespace kelpday
