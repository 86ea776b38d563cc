// The run sequence over a display directory reached through a link that
// is pointed elsewhere while the run goes on: the run stays in the
// directory it opened.
#include "run/run_sequence.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "steps/calendar.h"
#include "tests/reference/bbs_fixture.h"

namespace kelpday::testing {
namespace {

// The run's file actions, with a call of `between` after the first step
// staged (its temporary file made, nothing renamed yet).
class SwapAfterFirstStep : public StagedFileActions {
 public:
  SwapAfterFirstStep(StagedFileActions& disk, std::function<void()>& between)
      : disk_(disk), between_(between) {}
  void carry_out(Step& step) override {
    disk_.carry_out(step);
    if (between_) std::exchange(between_, nullptr)();
  }
  bool wants_commit() const override { return disk_.wants_commit(); }
  const std::string& room_failure() const override { return disk_.room_failure(); }
  Commit commit() override { return disk_.commit(); }
  ChangeWitness witness(std::size_t n) const override { return disk_.witness(n); }
  void abandon() override { disk_.abandon(); }

 private:
  StagedFileActions& disk_;
  std::function<void()>& between_;
};

// A front end that gives the fixture's settings and data file, and calls
// `between` once: after the first step staged, or after the first part.
class SwappingFrontEnd : public RunFrontEnd {
 public:
  enum class When { after_first_step, after_first_part };
  SwappingFrontEnd(When when, std::function<void()> between)
      : when_(when), between_(std::move(between)) {}

  std::optional<RunSettings> settings() override { return RunSettings{"DISP\\", "KDAT\\"}; }
  RunDataFile data_file() override {
    if (!data_.open(kDataFileName, "rb+")) return {nullptr, true};
    return {&data_, false};
  }
  StagedFileActions& files(StagedFileActions& disk, std::size_t) override {
    if (when_ != When::after_first_step) return disk;
    return wrapped_.emplace(disk, between_);
  }
  void part_done(const RunPlan&, const RunOutcome&) override {
    if (when_ == When::after_first_part && between_) std::exchange(between_, nullptr)();
  }

 private:
  When when_;
  std::function<void()> between_;
  std::optional<SwapAfterFirstStep> wrapped_;
  File data_;
};

class RunSequenceTest : public ScratchBbs {};

TEST_F(RunSequenceTest, ADisplayLinkPointedElsewhereDuringTheRunGetsNothing) {
  const struct {
    const char* what;
    SwappingFrontEnd::When when;
  } cases[] = {
      {"between two steps of a commit", SwappingFrontEnd::When::after_first_step},
      {"between two parts", SwappingFrontEnd::When::after_first_part},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_.at("DISP"));
    std::filesystem::remove_all(dir_.at("SHOWN"));
    std::filesystem::remove_all(dir_.at("OTHER"));
    dir_.mkdir("SHOWN");
    dir_.mkdir("OTHER");
    ASSERT_EQ(::symlink("SHOWN", dir_.at("DISP").c_str()), 0);
    std::vector<ScheduleRecord> records;
    const char* const names[] = {"NEWS", "MENU", "BULL", "LOGON", "INFO", "SALE"};
    for (const char* name : names) {
      ScheduleRecord r = rotation(name, name, 2, 0);
      r.rotation_mode = 3;  // every run
      records.push_back(r);
      prepare_alternatives(name, 2);
    }
    write_records(records);

    SwappingFrontEnd front_end(c.when, [&] {
      // As `ln -sfn OTHER DISP`: the link replaced in one rename.
      ASSERT_EQ(::symlink("OTHER", dir_.at("DISP.new").c_str()), 0);
      ASSERT_EQ(::rename(dir_.at("DISP.new").c_str(), dir_.at("DISP").c_str()), 0);
    });
    RunRequest request;
    request.today = make_date(2027, 1, 4);
    request.records_at_once = 2;
    const RunEnd end = run_schedule(request, front_end);
    EXPECT_EQ(end.stop, RunStop::none);
    EXPECT_EQ(end.failures, 0u);
    std::vector<std::string> other;
    for (const auto& e : std::filesystem::directory_iterator(dir_.at("OTHER"))) {
      other.push_back(e.path().filename().string());
    }
    EXPECT_EQ(other, std::vector<std::string>{});
    for (const char* name : names) {
      EXPECT_EQ(dir_.read(std::string("SHOWN/") + name + ".BBS"), std::string(name) + ".B0");
      EXPECT_EQ(dir_.read(std::string("SHOWN/") + name + ".CLR"), std::string(name) + ".C0");
    }
  }
}

}  // namespace
}  // namespace kelpday::testing
