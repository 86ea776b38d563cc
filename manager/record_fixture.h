// Test fixture of the record screens: a scratch directory with a data file,
// the kit reset and headless, and a key script that can also look at the
// screen while a screen waits for its next key.
//
//   keys_.add_text("NEWS");
//   keys_.then([&] { EXPECT_EQ(screen_row(18).substr(19, 4), "NEWS"); });
//   keys_.add(kit::kKeyCtrlEnter);
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error_testing.h"
#include "common/record.h"
#include "kit/key_source.h"
#include "kit/keys.h"
#include "kit/state.h"
#include "manager/record_forms.h"
#include "manager/record_picker.h"
#include "platform/scratch_dir.h"

namespace kelpday::testing {

// The lines of a text, split at its line feeds (a text without a final line
// feed gives its last line; an empty text one empty line).
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) return lines;
    start = nl + 1;
  }
}

// Keys, and checks run when the screen asks for the key after them.
class KeysAndChecks : public kit::KeySource {
 public:
  void add(kit::Key k) { entries_.push_back({k, {}}); }
  void add(std::initializer_list<kit::Key> keys) {
    for (kit::Key k : keys) add(k);
  }
  void add_text(std::string_view text) {
    for (char c : text) add(kit::bios_char_key(static_cast<unsigned char>(c)));
  }
  void then(std::function<void()> check) { entries_.push_back({0, std::move(check)}); }

  kit::Event next() override {
    while (!entries_.empty() && entries_.front().check) {
      auto check = std::move(entries_.front().check);
      entries_.pop_front();
      check();
    }
    if (entries_.empty()) throw kit::ScriptEnded();
    kit::Event e{.key = entries_.front().key};
    entries_.pop_front();
    return e;
  }
  void drop_typed_ahead() override {}
  bool done() const { return entries_.empty(); }

 private:
  struct Entry {
    kit::Key key;
    std::function<void()> check;
  };
  std::deque<Entry> entries_;
};

inline ScheduleRecord make_record(std::uint16_t kind, std::string_view display,
                                  std::string_view source) {
  ScheduleRecord r;
  r.kind = kind;
  set_name_text(r.display_name, display);
  set_name_text(r.source_name, source);
  return r;
}

// A rotation every 14 days, .BBS only, of three alternatives, 2 next.
inline ScheduleRecord rotation_record(std::string_view display, std::string_view source) {
  ScheduleRecord r = make_record(1, display, source);
  r.rotation_mode = 1;
  r.rotation_arg = 14;
  r.last_run_or_month = 9000;
  r.bbs_only = 1;
  r.file_count = 3;
  r.next_index = 2;
  return r;
}

// The bytes of a data file holding the records.
inline std::string data_file_bytes(const std::vector<ScheduleRecord>& records) {
  std::string bytes;
  for (const ScheduleRecord& r : records) {
    const auto b = encode_record(r);
    bytes.append(b.begin(), b.end());
  }
  return bytes;
}

class RecordScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_reset();
    kit::kit_reset();
    kit::kit_state().keys = &keys_;
    form_cancelled = 0;
    picked_index = -1;
  }
  void TearDown() override {
    record_reset();
    kit::kit_reset();
  }

  // Writes KELPDAY.DAT with the records and a tail of loose bytes, and opens
  // it as data_file in a mode.
  void write_data(const std::vector<ScheduleRecord>& records, std::string_view tail = {},
                  const char* mode = "rb+") {
    std::string bytes = data_file_bytes(records);
    bytes.append(tail);
    data_file.close();
    dir_.write(kDataFileName, bytes);
    ASSERT_TRUE(data_file.open(kDataFileName, mode));
  }
  std::string data_bytes() const { return dir_.read(kDataFileName).value_or("<missing>"); }
  // The record at an index as the file holds it.
  ScheduleRecord stored(std::size_t index) const {
    std::string b = data_bytes();
    if (b.size() < (index + 1) * kRecordSize) {
      ADD_FAILURE() << "no record " << index;
      return {};
    }
    return decode_record(reinterpret_cast<const std::uint8_t*>(b.data()) + index * kRecordSize);
  }

  static std::string screen_row(int r) { return kit::kit_state().screen.text(r); }
  static std::uint8_t attr(int r, int c) { return kit::kit_state().screen.attr(r, c); }
  // The whole screen as text, for "shows somewhere" checks.
  static std::string screen_text() {
    std::string s;
    for (int r = 0; r < kit::kRows; ++r) s += screen_row(r) + "\n";
    return s;
  }
  static bool shows(std::string_view text) { return screen_text().find(text) != std::string::npos; }

  ScratchDir dir_;
  ErrorExitTrap trap_;
  KeysAndChecks keys_;
};

inline bool same_bytes(const ScheduleRecord& a, const ScheduleRecord& b) {
  return encode_record(a) == encode_record(b);
}

}  // namespace kelpday::testing
