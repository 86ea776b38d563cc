#include "common/history_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/history_file.h"
#include "common/history_testing.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::at;
using testing::line_at;

struct Walk {
  std::vector<std::string> texts;
  std::vector<std::uint64_t> starts;
};

Walk newest_first(HistoryCursor& cursor) {
  Walk w;
  std::uint64_t next = cursor.end();
  for (auto l = cursor.line_before(next); l; l = cursor.line_before(l->start)) {
    EXPECT_EQ(l->next, next);
    next = l->start;
    w.texts.push_back(l->text);
    w.starts.push_back(l->start);
  }
  EXPECT_EQ(next, 0u);
  return w;
}

Walk oldest_first(HistoryCursor& cursor) {
  Walk w;
  for (auto l = cursor.line_from(0); l; l = cursor.line_from(l->next)) {
    w.texts.push_back(l->text);
    w.starts.push_back(l->start);
  }
  return w;
}

// Lines of every length that a block can cut, one longer than a writer
// makes over several blocks, CR LF and LF ends: both ways give each line
// whole at its place, the long one with no text.
TEST(HistoryCursor, LinesBothWaysAcrossBlocks) {
  testing::ScratchDir dir;
  std::vector<std::string> texts;
  std::string file;
  const auto add = [&](const std::string& text, const char* end) {
    texts.push_back(text);
    file += text + end;
  };
  const std::string first = line_at(at(2027, 12, 24), "FIRST");
  add(first.substr(0, first.size() - 2), "\r\n");
  for (std::size_t n = 1; file.size() < 3 * HistoryCursor::kBlock; n += 4099) {
    add(std::string(n % (kHistoryLineMaxBytes - 2), 'a' + static_cast<char>(n % 26)),
        n % 2 ? "\r\n" : "\n");
  }
  file += std::string(2 * HistoryCursor::kBlock + 7, 'x') + "\r\n";
  texts.emplace_back();
  add("", "\n");
  add("last", "\r\n");
  dir.write(kHistoryFileName, file);

  HistoryCursor cursor;
  ASSERT_TRUE(cursor.open());
  EXPECT_EQ(cursor.end(), file.size());
  const Walk on = oldest_first(cursor);
  EXPECT_EQ(on.texts, texts);
  Walk back = newest_first(cursor);
  std::reverse(back.texts.begin(), back.texts.end());
  std::reverse(back.starts.begin(), back.starts.end());
  EXPECT_EQ(back.texts, texts);
  EXPECT_EQ(back.starts, on.starts);
  EXPECT_EQ(cursor.problem(), "");
}

// A last line that a crash cut is not a line; bytes that are not the
// history's after the last line end are one, left as they are.
TEST(HistoryCursor, TheEndOfTheLines) {
  const std::string a = line_at(at(2027, 12, 24), "A");
  const std::string b = line_at(at(2027, 12, 25), "B");
  const struct {
    std::string file;
    std::vector<std::string> newest_first;
  } cases[] = {
      {"", {}},
      {a + b, {b.substr(0, b.size() - 2), a.substr(0, a.size() - 2)}},
      {a + b.substr(0, 30), {a.substr(0, a.size() - 2)}},
      {b.substr(0, 30), {}},
      {a + "\x01\x02", {"\x01\x02", a.substr(0, a.size() - 2)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    testing::ScratchDir dir;
    dir.write(kHistoryFileName, c.file);
    HistoryCursor cursor;
    ASSERT_TRUE(cursor.open());
    EXPECT_EQ(newest_first(cursor).texts, c.newest_first);
    EXPECT_FALSE(cursor.line_from(cursor.end()));
  }
}

TEST(HistoryCursor, AMissingOrUnreadableHistory) {
  testing::ScratchDir dir;
  HistoryCursor missing;
  EXPECT_FALSE(missing.open());
  EXPECT_FALSE(missing.present());
  EXPECT_EQ(missing.problem(), "");

  dir.mkdir(kHistoryFileName);
  HistoryCursor directory;
  EXPECT_FALSE(directory.open());
  EXPECT_TRUE(directory.present());
  EXPECT_EQ(directory.problem(), std::string(kHistoryFileName) + ": " + std::strerror(EISDIR));
}

}  // namespace
}  // namespace kelpday
