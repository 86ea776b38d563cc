// Help on the manager's screens, in a real terminal: F1 on the menu bar and
// in a pull-down shows the item's category, F1 in a record form shows the
// form's, and Esc gives back the screen as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/config.h"
#include "help/help_fixture.h"
#include "platform/scratch_dir.h"
#include "tests/harness/keys.h"
#include "tests/harness/terminal.h"

namespace kelpday::testing {
namespace {

class HelpManagerTest : public ::testing::Test {
 protected:
  // kelpday on a configured, empty schedule, with the shipped help file.
  void SetUp() override {
    ConfigRecord c;
    ASSERT_TRUE(set_path_text(c.display_path, "DISP\\"));
    ASSERT_TRUE(set_path_text(c.data_path, "DATA\\"));
    c.log_on = 1;
    auto bytes = encode_config(c);
    dir_.write("KELPDAY.CFG", std::string(bytes.begin(), bytes.end()));
    dir_.write("KELPDAY.DAT", "");
    dir_.write("KELPDAY.HLP", read_whole_file(KELPDAY_HELP_FILE));
    dir_.mkdir("DISP");
    dir_.mkdir("DATA");
    t_ = std::make_unique<Terminal>(std::vector<std::string>{KELPDAY_PATH},
                                    TerminalOptions{.cwd = dir_.path(), .env = {}});
    ASSERT_TRUE(t_->wait_for_text("F1=Help"));
    t_->settle();
  }

  // F1 over the screen in hand shows a help text with `phrase`; Esc closes
  // it and the screen is back as it was.
  void expect_help(const char* phrase) {
    const std::string before = t_->screen_text();
    t_->send(keys::kF1);
    ASSERT_TRUE(t_->wait_for_text("[ Help ]"));
    EXPECT_TRUE(t_->wait_for_text(phrase)) << t_->screen_text();
    t_->send(keys::kEsc);
    ASSERT_TRUE(t_->wait_for_no_text("[ Help ]"));
    t_->settle();
    EXPECT_EQ(t_->screen_text(), before);
  }

  void quit() {
    t_->send(keys::kEsc);
    t_->settle();
    t_->send(keys::kEsc);
    EXPECT_EQ(t_->wait_exit(), 0);
  }

  ScratchDir dir_;
  std::unique_ptr<Terminal> t_;
};

TEST_F(HelpManagerTest, MenuBarAndPullDownItems) {
  {
    SCOPED_TRACE("bar on Config");
    expect_help("Opens the Configuration Screen");
  }
  t_->send(keys::kRight);
  t_->settle();
  {
    SCOPED_TRACE("bar on Data");
    expect_help("The Data menu holds the commands");
  }
  t_->send(keys::kEnter);  // the Data pull-down, bar on View
  ASSERT_TRUE(t_->wait_for_text("Delete"));
  t_->send(keys::kDown);
  t_->settle();
  {
    SCOPED_TRACE("Edit in the Data pull-down");
    expect_help("Choose a record from the list");
  }
  t_->send(keys::kRight);  // the Info pull-down
  ASSERT_TRUE(t_->wait_for_text("License"));
  t_->settle();
  {
    SCOPED_TRACE("License in the Info pull-down");
    expect_help("Screens about KELPDAY");
  }
  quit();
}

TEST_F(HelpManagerTest, RecordFormAndItsTypeList) {
  t_->send("d");  // the Data pull-down
  ASSERT_TRUE(t_->wait_for_text("Delete"));
  t_->send("a");  // Add: the type list, highlight on Move
  ASSERT_TRUE(t_->wait_for_text("Enter Record Type"));
  t_->settle();
  {
    SCOPED_TRACE("type list of Add");
    expect_help("Adds a record at the end of the data file");
  }
  t_->send(keys::kEnter);
  ASSERT_TRUE(t_->wait_for_text("Move Online Record"));
  t_->settle();
  {
    SCOPED_TRACE("Move Online form");
    expect_help("the prepared files are moved from the data path");
  }
  // Help used the form's category; the form's end takes the item's back.
  t_->send(keys::kEsc);
  ASSERT_TRUE(t_->wait_for_no_text("Move Online Record"));
  t_->settle();
  {
    SCOPED_TRACE("Add in the Data pull-down again");
    expect_help("Adds a record at the end of the data file");
  }
  quit();
}

}  // namespace
}  // namespace kelpday::testing
