#include "steps/step_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace kelpday {
namespace {

// A ruling as text: "made", "nothing", "copied", or "fails SIDE ERRNO"
// (0: the name is not usable; "not regular" for a source of another kind).
std::string text(const Ruling& r) {
  switch (r.is) {
    case Ruling::Is::made:
      return "made";
    case Ruling::Is::nothing_to_do:
      return "nothing";
    case Ruling::Is::copied:
      return "copied";
    case Ruling::Is::failed:
      break;
  }
  return std::string("fails ") + (r.on_target ? "target " : "source ") + std::to_string(r.err) +
         (r.not_regular ? " not regular" : "");
}

NameView there() {
  NameView v;
  v.present = true;
  return v;
}
NameView missing(int err = ENOENT) {
  NameView v;
  v.missing_error = err;
  return v;
}
NameView unusable() {
  NameView v;
  v.usable = false;
  return v;
}
NameView with(NameView v, bool NameView::*flag, bool value) {
  v.*flag = value;
  return v;
}
NameView with_error(NameView v, int NameView::*field, int err) {
  v.*field = err;
  return v;
}

const NameView kDirectory = with(there(), &NameView::is_directory, true);
const NameView kReadOnly = with(there(), &NameView::read_only, true);
const NameView kReadOnlyDirectory = with(kDirectory, &NameView::read_only, true);
const NameView kDangling = with(there(), &NameView::looked_at, false);
const NameView kFifo = with(there(), &NameView::is_regular, false);

TEST(StepRules, CopyChecksTheSourceThenTheTarget) {
  struct Case {
    const char* what;
    NameView source, target;
    const char* ruling;
  };
  const Case cases[] = {
      {"a new file", there(), missing(), "made"},
      {"a file replaced", there(), there(), "made"},
      {"source not usable", unusable(), unusable(), "fails source 0"},
      {"source missing", missing(), kReadOnly, "fails source 2"},
      {"source in a file, not a directory", missing(ENOTDIR), there(), "fails source 20"},
      {"source a directory", kDirectory, there(), "fails source 21"},
      {"target not usable", there(), unusable(), "fails target 0"},
      {"target a directory", there(), kReadOnlyDirectory, "fails target 21"},
      {"target read-only", there(), kReadOnly, "fails target 13"},
      {"no file made in the target's directory", there(),
       with_error(missing(), &NameView::create_error, EROFS), "fails target 30"},
      {"a dangling link replaced", there(), kDangling, "made"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(copy_rule(c.source, c.target)), c.ruling) << c.what;
  }
}

TEST(StepRules, MoveHasNothingToDoWithoutAFileAndTellsDirectoriesUnderTheSource) {
  struct Case {
    const char* what;
    NameView source, target;
    bool same_file, renames;
    const char* ruling;
  };
  const NameView no_rename = with_error(there(), &NameView::create_error, EACCES);
  const Case cases[] = {
      {"a rename", there(), there(), false, true, "made"},
      {"source not usable", unusable(), unusable(), false, true, "fails source 0"},
      {"no source", missing(), unusable(), false, true, "nothing"},
      {"source a directory", kDirectory, there(), false, true, "nothing"},
      {"source a dangling link", kDangling, there(), false, true, "nothing"},
      {"target not usable", there(), unusable(), false, true, "fails target 0"},
      {"source a FIFO", kFifo, kReadOnly, false, true, "fails source 22 not regular"},
      {"target read-only", there(), kReadOnly, true, true, "fails target 13"},
      {"onto the same file", no_rename, kDirectory, true, true, "made"},
      {"target directory missing", there(), with_error(missing(), &NameView::dir_missing, ENOENT),
       false, false, "fails source 2"},
      {"across file systems", there(), kDirectory, false, false, "copied"},
      {"target a directory", there(), kDirectory, false, true, "fails source 21"},
      {"source's directory takes no rename", no_rename, there(), false, true, "fails source 13"},
      {"target's directory takes no rename", there(),
       with_error(missing(), &NameView::create_error, EROFS), false, true, "fails source 30"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text(move_rule(c.source, c.target, c.same_file, c.renames)), c.ruling) << c.what;
    EXPECT_EQ(move_source_rule(c.source).is == Ruling::Is::made,
              c.source.usable && c.source.present && c.source.looked_at && !c.source.is_directory)
        << c.what;
  }
}

TEST(StepRules, RemoveOfAFileThatIsGoneIsNothingToDo) {
  struct Case {
    const char* what;
    NameView target;
    const char* ruling;
  };
  const Case cases[] = {
      {"a file", there(), "made"},
      {"a dangling link", kDangling, "made"},
      {"not usable", unusable(), "fails target 0"},
      {"gone", missing(), "nothing"},
      {"in a file, not a directory", missing(ENOTDIR), "fails target 20"},
      {"read-only", kReadOnly, "fails target 13"},
      {"a read-only directory", kReadOnlyDirectory, "fails target 13"},
      {"a directory", kDirectory, "fails target 21"},
      {"a directory that takes no removal", with_error(there(), &NameView::create_error, EACCES),
       "fails target 13"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(remove_rule(c.target)), c.ruling) << c.what;
}

}  // namespace
}  // namespace kelpday
