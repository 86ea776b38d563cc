#include "manager/record_picker.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>

#include "common/record.h"
#include "kit/error_popup.h"
#include "kit/picklist.h"
#include "kit/window.h"
#include "manager/record_summary.h"

namespace kelpday {

std::int64_t picked_index = -1;

namespace {

// The picker's lines, made from a block of records read around the one asked
// for. Reads go through data_file into the picker's own buffer, so that
// current_record is left alone while the list is shown; as with record_read,
// a read that fails leaves a record showing what the buffer held.
class PickerLines {
 public:
  explicit PickerLines(std::uint64_t count) : count_(count), held_(current_record) {}

  std::string line(std::uint64_t index) {
    if (index < first_ || index >= first_ + loaded_) load(index);
    return picker_line(index, block_[index - first_]);
  }

 private:
  // Rows are drawn from the top one down: a block that starts at most half
  // a block above the row asked for holds the rows below it on screen.
  static constexpr std::uint64_t kBlock = 64;

  void load(std::uint64_t index) {
    first_ = index - index % (kBlock / 2);
    loaded_ = std::min(kBlock, count_ - first_);
    std::array<std::uint8_t, kBlock * kRecordSize> bytes{};
    std::size_t got = 0;
    if (data_file.seek(first_ * kRecordSize))
      got = data_file.read(bytes.data(), loaded_ * kRecordSize);
    for (std::uint64_t k = 0; k < loaded_; ++k) {
      // A short read leaves the bytes that came over what the buffer held.
      std::array<std::uint8_t, kRecordSize> record = encode_record(held_);
      const std::size_t at = k * kRecordSize;
      if (got > at) std::memcpy(record.data(), bytes.data() + at, std::min(kRecordSize, got - at));
      held_ = decode_record(record.data());
      block_[k] = held_;
    }
  }

  std::uint64_t count_;
  std::uint64_t first_ = 0;
  std::uint64_t loaded_ = 0;
  ScheduleRecord held_;
  std::array<ScheduleRecord, kBlock> block_{};
};

// The length of the longest line, from the display names read in large
// chunks; nullopt when the records the file's size counts cannot be read.
std::optional<std::size_t> longest_line(std::uint64_t count) {
  constexpr std::uint64_t kChunk = 4096;
  std::vector<std::uint8_t> bytes(kChunk * kRecordSize);
  std::size_t longest = 0;
  if (!data_file.seek(0)) return std::nullopt;
  for (std::uint64_t i = 0; i < count; i += kChunk) {
    const std::uint64_t want = std::min(kChunk, count - i);
    const std::uint64_t got = data_file.read(bytes.data(), want * kRecordSize) / kRecordSize;
    for (std::uint64_t k = 0; k < got; ++k) {
      // The display name is the record's first field.
      const std::uint8_t* name = bytes.data() + k * kRecordSize;
      const void* nul = std::memchr(name, 0, kNameField);
      const std::size_t length =
          nul != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - name)
                         : kNameField;
      longest = std::max(longest, picker_line_length(i + k, length));
    }
    if (got < want) return std::nullopt;
  }
  return longest;
}

// The records the picker lists: the pick list counts its entries in an int.
std::uint64_t listed_count() { return std::min<std::uint64_t>(record_count(), INT_MAX); }

}  // namespace

std::vector<std::string> record_picker_lines() {
  const std::uint64_t count = listed_count();
  PickerLines source(count);
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) lines.push_back(source.line(i));
  if (count > 0) record_read(count - 1);
  return lines;
}

void record_picker() {
  picked_index = -1;
  const std::uint64_t count = listed_count();
  if (count == 0) return;
  // A list that cannot be read is said so, not shown empty.
  const std::optional<std::size_t> longest = longest_line(count);
  if (!longest) {
    kit::error_popup(kDataReadFailed);
    return;
  }
  PickerLines source(count);
  kit::PickList list{
      .top = 1,
      .left = 28,
      .bottom = 22,
      .right = -1,
      .border = 2,
      .border_attr = 0x71,
      .attr = 0x17,
      .bar_attr = 0x71,
      .entry_count = static_cast<int>(count),
      .entry = [&](int i) { return source.line(static_cast<std::uint64_t>(i)); },
      .longest = *longest,
      .initial = [](int i) { return picker_line_initial(static_cast<std::uint64_t>(i)); },
      .start = 1,
      .open_action = [] { kit::window_shadow(); }};
  const int chosen = kit::pick_list(list);
  // A pick leaves the last record in the buffer, as one that read them all.
  record_read(count - 1);
  picked_index = chosen >= 0 ? chosen : -1;
}

}  // namespace kelpday
