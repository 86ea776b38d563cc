// File > Rotate in the manager of one BBS node while the runs and packs of
// two nodes that share its display directory start at once (see
// tests/sharing/two_nodes.h): every display file comes from one writer and
// no rotation is lost, whoever waited for whom.
#include <gtest/gtest.h>

#include <memory>

#include "tests/harness/keys.h"
#include "tests/harness/terminal.h"
#include "tests/sharing/two_nodes.h"

namespace kelpday::testing {
namespace {

TEST(SharedDisplayTerminalTest, RotatesRunsAndPacksOfTwoNodesAtOnceMixNothing) {
  ScratchDir dir;
  const TwoNodes nodes(dir);
  Terminal manager({KELPDAY_PATH}, TerminalOptions{.cwd = dir.at("NODE1")});
  ASSERT_TRUE(manager.wait_for_text("F1=Help")) << manager.screen_text();
  manager.settle();
  std::uint16_t next[3] = {0, 0, 0};
  int rotated = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    for (int node : {1, 2}) nodes.write_schedule(node, next[node]);
    std::vector<pid_t> started;
    // Node 2 runs over and over while node 1's manager rotates.
    started.push_back(start_quietly(
        {"sh", "-c", "for i in 1 2 3 4 5 6; do \"$0\" -C NODE2 --run --wait=30 || exit 1; done",
         KELPDAY_PATH}));
    manager.send("fr");
    started.push_back(start_quietly({KELPDAY_PATH, "-C", "NODE1", "--run", "--wait=30"}));
    started.push_back(start_quietly({KDYPACK_PATH, "-C", "NODE1", "--wait=30"}));
    started.push_back(start_quietly({KDYPACK_PATH, "-C", "NODE2", "--wait=30"}));
    for (pid_t pid : started) EXPECT_EQ(wait_for(pid), 0);
    // Longer than the manager waits for a lock: the Rotate is over.
    manager.settle(800, 10000);
    // A lock held past the manager's wait: said so, nothing rotated.
    const std::string screen = manager.screen_text();
    const bool busy = screen.find("Busy: another schedule is changing") != std::string::npos ||
                      screen.find("The schedule is busy") != std::string::npos;
    if (busy) {
      manager.send(keys::kEnter);
    } else {
      EXPECT_NE(screen.find("40 records carried out"), std::string::npos) << screen;
      manager.send(keys::kEsc);  // the outcome window
      ++rotated;
    }
    manager.settle();
    next[1] = static_cast<std::uint16_t>((next[1] + (busy ? 1 : 2)) % 3);
    next[2] = static_cast<std::uint16_t>((next[2] + 6) % 3);
    for (int node : {1, 2}) {
      EXPECT_EQ(nodes.data(node), TwoNodes::schedule(next[node])) << "node " << node;
    }
    nodes.expect_unmixed(
        {TwoNodes::shown(1, (next[1] + 2) % 3), TwoNodes::shown(2, (next[2] + 2) % 3)});
  }
  // Most Rotates get their turn within the manager's wait.
  EXPECT_GT(rotated, 4);
  manager.send(keys::kEsc);
  manager.send(keys::kEsc);
  EXPECT_EQ(manager.wait_exit(), 0);
}

}  // namespace
}  // namespace kelpday::testing
