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

// kelpday copied alone into a directory, with a PATH of the test's own
// making: the packer beside kelpday is run before one on PATH, one on PATH
// when none is beside it, and a packer found nowhere is told by the shell.
TEST_F(PackTerminalTest, PackerBesideTheManagerComesBeforePath) {
  struct Case {
    const char* what;
    bool beside;          // the real kdypack beside kelpday
    bool on_path;         // a stand-in kdypack on PATH, which packs nothing
    const char* message;  // shown after Pack
    bool packed;          // the file packed
  };
  const Case cases[] = {
      {"beside and on PATH", true, true, "Packed: 1 deleted record removed", true},
      {"on PATH alone", false, true, "KDYPACK failed (exit status 3), see the log", false},
      {"nowhere", false, false, "KDYPACK could not be run (not installed?)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_.at("bin"));
    std::filesystem::remove_all(dir_.at("path"));
    std::filesystem::remove(dir_.at("ON_PATH_RAN"));
    configure();
    const std::string kept = data_record(1, 'A');
    const std::string records = kept + data_record(0, 'B');
    dir_.write("KELPDAY.DAT", records);
    dir_.mkdir("bin");
    dir_.mkdir("path");
    const std::string program = dir_.at("bin/kelpday");
    std::filesystem::copy_file(KELPDAY_PATH, program);
    ::chmod(program.c_str(), 0755);
    if (c.beside) {
      std::filesystem::copy_file(KDYPACK_PATH, dir_.at("bin/kdypack"));
      ::chmod(dir_.at("bin/kdypack").c_str(), 0755);
    }
    if (c.on_path) {
      dir_.write("path/kdypack", "#!/bin/sh\n: > ON_PATH_RAN\nexit 3\n");
      ::chmod(dir_.at("path/kdypack").c_str(), 0755);
    }
    TerminalOptions opts;
    opts.env = {"PATH=" + dir_.at("path")};
    start(opts, true, program);
    step("f", "View log");
    t_->send("p");
    ASSERT_TRUE(t_->wait_for_text(c.message)) << t_->screen_text();
    EXPECT_EQ(file("KELPDAY.DAT"), c.packed ? kept : records);
    t_->send(keys::kEnter);
    ASSERT_TRUE(t_->wait_for_text("View log"));
    EXPECT_EQ(dir_.exists("ON_PATH_RAN"), c.on_path && !c.beside);
    EXPECT_EQ(t_->screen_text().find("Unable to Shell"), std::string::npos);
    t_->settle();
    t_->send(keys::kEsc);
    t_->send(keys::kEsc);
    expect_clean_exit(0);
  }
}

}  // namespace
}  // namespace kelpday::testing
