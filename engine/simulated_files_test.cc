// The model of the files as the agenda, the preview and the catch-up see
// them: what a move leaves behind for the steps after it, and what it
// foretells of a prepared file whose directory cannot be changed.
#include "engine/simulated_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/reference/map_probe.h"

namespace kelpday {
namespace {

using testing::MapProbe;

Step step_of(StepKind kind, const std::string& source, const std::string& target) {
  Step s;
  s.kind = kind;
  s.source = source;
  s.target = target;
  return s;
}

// A move of K\XMAS.BBS onto D\XMAS.BBS, then a copy of K\NEW.BBS onto it.
TEST(SimulatedFiles, AMoveLeavesItsFileAsItWasForTheStepsAfterIt) {
  struct Case {
    const char* what;
    bool read_only;  // the prepared file
    int dir_error;   // of the prepared file's directory
    StepResult move, copy;
    const char* move_reason;
    const char* copy_reason;
  };
  const Case cases[] = {
      {"a prepared file that may be written", false, 0, StepResult::planned, StepResult::planned,
       "", ""},
      {"a read-only prepared file", true, 0, StepResult::planned, StepResult::failed, "",
       "D\\XMAS.BBS: Permission denied"},
      {"a prepared file in a directory that cannot be changed", false, EACCES, StepResult::failed,
       StepResult::planned, "K\\XMAS.BBS: Permission denied", ""},
      {"a prepared file on a read-only file system", false, EROFS, StepResult::failed,
       StepResult::planned, "K\\XMAS.BBS: Read-only file system", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapProbe probe;
    probe.add("K\\XMAS.BBS", 4, c.read_only, c.dir_error);
    probe.add("K\\NEW.BBS");
    probe.add("D\\XMAS.BBS");
    SimulatedFiles files(probe);
    Step move = step_of(StepKind::move, "K\\XMAS.BBS", "D\\XMAS.BBS");
    files.carry_out(move);
    EXPECT_EQ(move.result, c.move);
    EXPECT_EQ(move.reason, c.move_reason);
    EXPECT_EQ(files.exists("K\\XMAS.BBS"), c.move != StepResult::planned);
    Step copy = step_of(StepKind::copy, "K\\NEW.BBS", "D\\XMAS.BBS");
    files.carry_out(copy);
    EXPECT_EQ(copy.result, c.copy);
    EXPECT_EQ(copy.reason, c.copy_reason);
  }
}

// A probe that glances: a file there is left not looked at, and the looks
// taken are kept.
struct GlancingProbe : MapProbe {
  std::vector<std::string> looked;
  ProbedFile glance(const std::string& name) override {
    ProbedFile f = probe(name);
    if (!f.exists) return f;
    f.read_only = false;
    f.size = 0;
    f.looked_at = false;
    return f;
  }
  void look_at(const std::string& name, ProbedFile& file) override {
    looked.push_back(name);
    file.read_only = files.at(name).read_only;
    file.looked_at = true;
  }
};

// A move carries its source's attribute to the target without looking at
// the source; a copy onto the target then looks at the source's file.
TEST(SimulatedFiles, AMoveLooksAtItsSourceOnlyWhenAStepNeedsIt) {
  struct Case {
    const char* what;
    bool read_only;  // the prepared file
    StepResult copy;
    const char* copy_reason;
  } cases[] = {
      {"a prepared file that may be written", false, StepResult::planned, ""},
      {"a read-only prepared file", true, StepResult::failed, "D\\XMAS.BBS: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GlancingProbe probe;
    probe.add("K\\XMAS.BBS", 4, c.read_only);
    probe.add("K\\NEW.BBS");
    probe.add("D\\XMAS.BBS");
    SimulatedFiles files(probe, SimulatedFiles::Sizes::untold);
    Step move = step_of(StepKind::move, "K\\XMAS.BBS", "D\\XMAS.BBS");
    files.carry_out(move);
    EXPECT_EQ(move.result, StepResult::planned);
    EXPECT_EQ(probe.looked, std::vector<std::string>{"D\\XMAS.BBS"});
    Step copy = step_of(StepKind::copy, "K\\NEW.BBS", "D\\XMAS.BBS");
    files.carry_out(copy);
    EXPECT_EQ(copy.result, c.copy);
    EXPECT_EQ(copy.reason, c.copy_reason);
    EXPECT_EQ(probe.looked, (std::vector<std::string>{"D\\XMAS.BBS", "K\\XMAS.BBS"}));
  }
}

}  // namespace
}  // namespace kelpday
