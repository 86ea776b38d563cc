// Pack while the manager runs: kdypack removes the deleted records and the
// manager goes on with the new data file.
#include <sys/stat.h>

#include <filesystem>

#include "tests/manager/manager_session.h"

namespace kelpday::testing {
namespace {

using PackTerminalTest = ManagerSession;

TEST_F(PackTerminalTest, PackRemovesDeletedRecords) {
  configure();
  const std::string a = data_record(1, 'A'), gone = data_record(0, 'B'), c = data_record(4, 'C');
  dir_.write("KELPDAY.DAT", a + gone + c + gone);
  start();
  step("f", "View log");
  t_->send("p");
  // The packer runs as a child: wait for the new data file, then for the
  // menu to come back, on Pack, with the screen as it was.
  for (int i = 0; i < 100 && file("KELPDAY.DAT") != a + c; ++i) t_->pump(50);
  ASSERT_TRUE(t_->wait_for_text("Packed: 2 deleted records removed")) << t_->screen_text();
  EXPECT_NE(t_->screen_text().find("View log"), std::string::npos) << t_->screen_text();
  t_->settle();
  t_->send(keys::kEnter);
  ASSERT_TRUE(t_->wait_for_no_text("Packed:")) << t_->screen_text();
  t_->settle();
  EXPECT_EQ(file("KELPDAY.DAT"), a + c);
  EXPECT_FALSE(dir_.exists("KDYTEMP.220"));
  EXPECT_TRUE(t_->alt_screen());
  EXPECT_EQ(t_->screen_text().find("Unable to Shell"), std::string::npos);
  // The manager reads the new file: Delete lists two records.
  t_->send(keys::kEsc);
  t_->settle();  // a key that follows ESC at once would be Alt with that key
  step("dd", "CCCCCCCC");
  EXPECT_EQ(t_->screen_text().find("BBBBBBBB"), std::string::npos);
  t_->send(keys::kEsc);
  t_->send(keys::kEsc);
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

TEST_F(PackTerminalTest, MissingPackerIsToldByTheShell) {
  configure();
  const std::string records = data_record(1, 'A') + data_record(0, 'B');
  dir_.write("KELPDAY.DAT", records);
  // kelpday alone in a directory, and a PATH without kdypack.
  dir_.mkdir("bin");
  const std::string program = dir_.at("bin/kelpday");
  std::filesystem::copy_file(KELPDAY_PATH, program);
  ::chmod(program.c_str(), 0755);
  TerminalOptions opts;
  opts.env = {"PATH=/usr/bin:/bin"};
  start(opts, true, program);
  step("f", "View log");
  t_->send("p");
  ASSERT_TRUE(t_->wait_for_text("KDYPACK could not be run (not installed?)")) << t_->screen_text();
  EXPECT_EQ(t_->screen_text().find("Unable to Shell"), std::string::npos);
  EXPECT_EQ(file("KELPDAY.DAT"), records);
  t_->send(keys::kEnter);
  ASSERT_TRUE(t_->wait_for_text("View log"));
  t_->send(keys::kEsc);
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

}  // namespace
}  // namespace kelpday::testing
