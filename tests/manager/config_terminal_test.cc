// The configuration screen through the real terminal.
#include "tests/manager/manager_session.h"

namespace kelpday::testing {
namespace {

class ConfigTerminalTest : public ManagerSession {
 protected:
  void SetUp() override {
    configure();
    start();
    step("c", "Spitfire Display Path");
  }
};

TEST_F(ConfigTerminalTest, EditedValuesAreStoredNormalized) {
  // The stored values, the log answer "Y", at rest in yellow on black.
  EXPECT_EQ(text(15, 8, 6), "DISP\\ ");
  EXPECT_EQ(text(21, 23, 1), "Y");
  EXPECT_EQ(t_->cell(21, 23).fg, 11);
  // The path keeps the case it is typed in and its kind of separator; * is
  // not taken, / separates directories as \ does.
  dir_.mkdir("DISP/SUB");
  t_->send("disp/s*ub\r");
  t_->send("\t");  // the data path as it was
  t_->send("n\r");
  // Stored, with a word for DOS copies of the schedule.
  ASSERT_TRUE(t_->wait_for_text("DOS copies cannot use it, '/' is no DOS separator"))
      << t_->screen_text();
  t_->settle();
  t_->send("\r");
  ASSERT_TRUE(t_->wait_for_no_text("Spitfire Display Path")) << t_->screen_text();
  t_->settle();
  EXPECT_EQ(t_->screen_text().find("no such directory"), std::string::npos);
  EXPECT_EQ(file("KELPDAY.CFG"), config_bytes("disp/sub/", "DATA\\", 0));
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

TEST_F(ConfigTerminalTest, DirectoryThatIsNotThereIsSaidButStored) {
  t_->send("d:\\sf\\disp");
  t_->send(keys::kCtrlEnter);
  ASSERT_TRUE(t_->wait_for_text("Spitfire Display Path: no such directory")) << t_->screen_text();
  // A note in one window that says the configuration was saved, no error.
  EXPECT_NE(t_->screen_text().find("[ Configuration ]"), std::string::npos);
  EXPECT_NE(t_->screen_text().find("Saved in KELPDAY.CFG."), std::string::npos);
  EXPECT_EQ(t_->screen_text().find("[ Error ]"), std::string::npos);
  t_->settle();
  t_->send("\r");
  ASSERT_TRUE(t_->wait_for_no_text("Spitfire Display Path")) << t_->screen_text();
  t_->settle();
  EXPECT_EQ(file("KELPDAY.CFG"), config_bytes("d:\\sf\\disp\\", "DATA\\", 1));
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

TEST_F(ConfigTerminalTest, EscLeavesTheFileAsItWas) {
  const std::string before = file("KELPDAY.CFG");
  t_->send("x:\\other");
  t_->send(keys::kEsc);
  ASSERT_TRUE(t_->wait_for_no_text("Spitfire Display Path"));
  t_->settle();
  EXPECT_EQ(file("KELPDAY.CFG"), before);
  // Esc works on the bar again.
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

TEST_F(ConfigTerminalTest, PathThatDoesNotFitIsRefused) {
  t_->send(std::string(61, 'a'));
  ASSERT_TRUE(t_->wait_for_text("Path too long: at most 60 characters")) << t_->screen_text();
  t_->settle();
  t_->send("\r");
  ASSERT_TRUE(t_->wait_for_no_text("Path too long"));
  t_->settle();
  EXPECT_EQ(t_->cursor(), std::make_pair(15, 8 + 59));
  t_->send(keys::kDelete);
  t_->send(keys::kDelete);
  t_->send(keys::kCtrlEnter);
  ASSERT_TRUE(t_->wait_for_text("no such directory")) << t_->screen_text();
  t_->settle();
  t_->send("\r");
  ASSERT_TRUE(t_->wait_for_text("DOS copies cannot use it, a name longer than 8.3"))
      << t_->screen_text();
  t_->settle();
  t_->send("\r");
  ASSERT_TRUE(t_->wait_for_no_text("Spitfire Display Path"));
  t_->settle();
  EXPECT_EQ(file("KELPDAY.CFG"), config_bytes(std::string(59, 'a') + "\\", "DATA\\", 1));
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

// A blank path would be stored as "\\", the host's root, where a run
// replaces and deletes files: it is refused as the root is, the cursor kept
// at the start of the field.
TEST_F(ConfigTerminalTest, BlankOrRootDirectoryIsRefused) {
  const struct {
    const char* typed;
    const char* said;
  } cases[] = {
      {" ", "A directory is needed: a blank path is the root"},
      {"/", "The root directory cannot hold these files"},
      {"\\tmp\\..", "The root directory cannot hold these files"},
  };
  const std::string before = file("KELPDAY.CFG");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    t_->send(c.typed);
    t_->send("\r");
    ASSERT_TRUE(t_->wait_for_text(c.said)) << t_->screen_text();
    t_->settle();
    t_->send("\r");
    ASSERT_TRUE(t_->wait_for_no_text(c.said)) << t_->screen_text();
    t_->settle();
    EXPECT_EQ(t_->cursor(), std::make_pair(15, 8));
    for (int i = 0; i < 10; ++i) t_->send(keys::kDelete);  // blank for the next case
    t_->settle();
  }
  t_->send(keys::kEsc);
  ASSERT_TRUE(t_->wait_for_no_text("Spitfire Display Path")) << t_->screen_text();
  t_->settle();
  EXPECT_EQ(file("KELPDAY.CFG"), before);
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

}  // namespace
}  // namespace kelpday::testing
