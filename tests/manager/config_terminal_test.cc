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
  // Lower case comes out upper case; * is not taken, / separates
  // directories as \ does.
  dir_.mkdir("DISP/SUB");
  t_->send("disp/s*ub\r");
  t_->send("\t");  // the data path as it was
  t_->send("n\r");
  ASSERT_TRUE(t_->wait_for_no_text("Spitfire Display Path")) << t_->screen_text();
  t_->settle();
  EXPECT_EQ(t_->screen_text().find("no such directory"), std::string::npos);
  EXPECT_EQ(file("KELPDAY.CFG"), config_bytes("DISP/SUB\\", "DATA\\", 0));
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

TEST_F(ConfigTerminalTest, DirectoryThatIsNotThereIsSaidButStored) {
  t_->send("d:\\sf\\disp");
  t_->send(keys::kCtrlEnter);
  ASSERT_TRUE(t_->wait_for_text("Spitfire Display Path: no such directory")) << t_->screen_text();
  EXPECT_NE(t_->screen_text().find("[ Error ]"), std::string::npos);
  t_->settle();
  t_->send("\r");
  ASSERT_TRUE(t_->wait_for_no_text("Spitfire Display Path")) << t_->screen_text();
  t_->settle();
  EXPECT_EQ(file("KELPDAY.CFG"), config_bytes("D:\\SF\\DISP\\", "DATA\\", 1));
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
  ASSERT_TRUE(t_->wait_for_no_text("Spitfire Display Path"));
  t_->settle();
  EXPECT_EQ(file("KELPDAY.CFG"), config_bytes(std::string(59, 'A') + "\\", "DATA\\", 1));
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

}  // namespace
}  // namespace kelpday::testing
