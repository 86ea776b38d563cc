// Test fixture of the manager's screens: the record screens' fixture (a
// scratch directory, the kit headless with scripted keys and checks,
// error_exit trapped) with the configuration and the frame reset, and a
// pause that only counts.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config.h"
#include "kit/display.h"
#include "kit/keys.h"
#include "kit/screen.h"
#include "manager/config_screen.h"
#include "manager/record_fixture.h"
#include "manager/startup.h"

namespace kelpday::testing {

// A terminal stand-in that keeps every screen sent to it, to see what was
// shown between key reads (a box up while work runs).
class RecordingDisplay : public kit::Display {
 public:
  void update(const kit::Screen& screen) override { screens.push_back(screen); }
  void bell() override {}
  bool big_enough() const override { return true; }
  int rows() const override { return kit::kRows; }
  int cols() const override { return kit::kCols; }
  // Whether any screen sent showed the text on a row.
  bool showed(std::string_view text) const {
    for (const kit::Screen& s : screens)
      for (int r = 0; r < kit::kRows; ++r)
        if (s.text(r).find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<kit::Screen> screens;
};

class ManagerTest : public RecordScreenTest {
 protected:
  void SetUp() override {
    RecordScreenTest::SetUp();
    config = ConfigRecord{};
    manager_frame_reset();
    kit::kit_state().pause = [this](int ticks) {
      paused_ticks_ += ticks;
      if (on_pause_) on_pause_();
    };
  }
  void TearDown() override {
    config = ConfigRecord{};
    manager_frame_reset();
    RecordScreenTest::TearDown();
  }

  // Writes KELPDAY.CFG with the two paths and the log switch.
  void write_config(std::string_view display, std::string_view data, std::uint16_t log_on) {
    ConfigRecord c;
    set_path_text(c.display_path, display);
    set_path_text(c.data_path, data);
    c.log_on = log_on;
    auto bytes = encode_config(c);
    dir_.write(kConfigFileName, std::string(bytes.begin(), bytes.end()));
  }
  // KELPDAY.CFG as the disk holds it; nullopt when it is missing or short.
  std::optional<ConfigRecord> stored_config() const {
    auto bytes = dir_.read(kConfigFileName);
    if (!bytes || bytes->size() < kConfigSize) return std::nullopt;
    return decode_config(reinterpret_cast<const std::uint8_t*>(bytes->data()));
  }
  std::string log_text() const { return dir_.read("KELPDAY.LOG").value_or(""); }
  // The next key read is for the error popup with this message (the Config
  // screen's word on a directory that is not there): checked, then dismissed.
  void expect_popup(std::string_view message) {
    keys_.then([message] { EXPECT_TRUE(shows(message)) << message; });
    keys_.add(kit::kKeyEnter);
  }
  // The next key read is for the Config screen's one window of notes on
  // directories that are not there: its title, whether KELPDAY.CFG was
  // saved and each note, no error popup; checked, then closed.
  void expect_notes(bool saved, std::vector<const char*> notes) {
    keys_.then([saved, notes] {
      EXPECT_TRUE(shows(kConfigNotesTitle));
      EXPECT_TRUE(shows(saved ? kConfigSaved : kConfigKept)) << saved;
      EXPECT_FALSE(shows(saved ? kConfigKept : kConfigSaved)) << saved;
      EXPECT_FALSE(shows("[ Error ]"));
      for (const char* note : notes) EXPECT_TRUE(shows(note)) << note;
      for (const char* other : {kDisplayDirMissing, kDataDirMissing}) {
        if (std::find(notes.begin(), notes.end(), other) == notes.end()) {
          EXPECT_FALSE(shows(other)) << other;
        }
      }
    });
    keys_.add(kit::kKeyEnter);
  }
  static int bells() { return kit::kit_state().bells; }

  // A key of a paged window and what the window shows after it: the numbers
  // on its first and last row (as the test reads them), and whether the key
  // rang the bell.
  struct PageStep {
    kit::Key key;
    int top, bottom;
    bool bell;
  };
  // Scripts the keys, each followed by a check of the page and of the bells
  // rung since the first key.
  void script_pages(const std::vector<PageStep>& steps, std::function<std::pair<int, int>()> page) {
    int expected_bells = bells();
    for (const PageStep& s : steps) {
      keys_.add(s.key);
      expected_bells += s.bell ? 1 : 0;
      keys_.then([s, expected_bells, page] {
        SCOPED_TRACE(s.key);
        EXPECT_EQ(page(), std::make_pair(s.top, s.bottom));
        EXPECT_EQ(bells(), expected_bells);
      });
    }
  }

  int paused_ticks_ = 0;
  std::function<void()> on_pause_;
};

}  // namespace kelpday::testing
