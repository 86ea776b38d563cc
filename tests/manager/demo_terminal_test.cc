// make demo's script: it lays out the demo BBS and starts the manager on it.
#include <unistd.h>

#include <string>

#include "tests/manager/manager_session.h"

namespace kelpday::testing {
namespace {

using DemoTerminalTest = ManagerSession;

TEST_F(DemoTerminalTest, StartsTheManagerOnTheDemoBbs) {
  // A build directory of the test's own, with the programs of the real one.
  const std::string program = KELPDAY_PATH;
  ASSERT_EQ(::symlink(program.substr(0, program.rfind('/')).c_str(), dir_.at("bin").c_str()), 0);
  t_ = std::make_unique<Terminal>(std::vector<std::string>{"/bin/sh", MAKE_DEMO_PATH, dir_.path()},
                                  TerminalOptions{.cwd = dir_.path(), .env = {}});
  ASSERT_TRUE(t_->wait_for_text("F1=Help")) << t_->screen_text();
  t_->settle();
  // Rotate puts the first WELCOME alternative in place.
  t_->send("fr");
  ASSERT_TRUE(t_->wait_for_text("carried out")) << t_->screen_text();
  t_->settle();
  EXPECT_EQ(file("demo/DISPLAY/WELCOME.CLR"), file("demo/DATA/WELCOME.C0"));
  EXPECT_NE(file("demo/DISPLAY/WELCOME.CLR"), "<missing>");
  for (int i = 0; i < 3; ++i) {  // the outcome, the pull-down, the bar
    t_->send(keys::kEsc);
    t_->settle();
  }
  EXPECT_EQ(t_->wait_exit(), 0);
  EXPECT_NE(t_->screen_text().find("The demo BBS stays in"), std::string::npos)
      << t_->screen_text();
}

}  // namespace
}  // namespace kelpday::testing
