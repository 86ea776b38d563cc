// Fixture of the manager's terminal tests: kelpday in an emulated 80 x 25
// terminal, in a scratch directory that the test fills first.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/scratch_dir.h"
#include "tests/harness/keys.h"
#include "tests/harness/terminal.h"
#include "tests/tools/records.h"

namespace kelpday::testing {

class ManagerSession : public ::testing::Test {
 protected:
  // A configured BBS with an empty schedule, the log on.
  void configure(std::uint16_t log_on = 1) {
    dir_.write("KELPDAY.CFG", config_bytes("DISP\\", "DATA\\", log_on));
    dir_.write("KELPDAY.DAT", "");
    dir_.mkdir("DISP");
    dir_.mkdir("DATA");
  }
  // Starts kelpday and, unless told otherwise, waits for the main screen.
  void start(TerminalOptions opts = {}, bool wait_for_menu = true,
             std::string program = KELPDAY_PATH) {
    opts.cwd = dir_.path();
    t_ = std::make_unique<Terminal>(std::vector<std::string>{program}, opts);
    if (wait_for_menu) {
      ASSERT_TRUE(t_->wait_for_text("F1=Help")) << t_->screen_text();
      t_->settle();
    }
  }
  // Sends keys and waits until the screen shows a text.
  void step(const std::string& keys, const std::string& text) {
    t_->send(keys);
    ASSERT_TRUE(t_->wait_for_text(text)) << "after " << keys << " no " << text << "\n"
                                         << t_->screen_text();
    t_->settle();
  }
  // Ends the program and checks that the terminal is given back: the
  // normal screen, the cursor visible, the line modes as they were.
  void expect_clean_exit(int status) {
    EXPECT_EQ(t_->wait_exit(), status);
    EXPECT_FALSE(t_->alt_screen());
    EXPECT_TRUE(t_->cursor_visible()) << t_->screen_text();
    EXPECT_TRUE(t_->modes_restored());
  }
  std::string file(const std::string& name) const { return dir_.read(name).value_or("<missing>"); }
  // The characters of cells (row, col) to (row, col + len - 1), as UTF-8.
  std::string text(int row, int col, int len) const {
    std::string s;
    for (int c = col; c < col + len; ++c) s += utf8(t_->cell(row, c).ch);
    return s;
  }

  // The text on a row of the interior of View log's window (rows 3-21,
  // columns 1-78), trailing blanks dropped; History's window is the same.
  std::string shown(int row) const {
    std::string s = text(3 + row, 1, 78);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // Sends a key and waits until the screen is still.
  void press(const char* key) {
    t_->send(key);
    t_->settle();
  }

  ScratchDir dir_;
  std::unique_ptr<Terminal> t_;
};

}  // namespace kelpday::testing
