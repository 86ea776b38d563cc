#include "manager/line_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::ScratchDir;

// Line starts as a DOS text-mode line read with a 128-byte buffer finds
// them, one character at a time.
std::vector<std::uint64_t> reference_offsets(const std::string& data) {
  std::vector<std::uint64_t> out;
  std::size_t pos = 0;
  while (pos < data.size()) {
    out.push_back(pos);
    std::size_t count = 0;
    while (pos < data.size() && count < kViewerLineMax) {
      if (data[pos] == '\r' && pos + 1 < data.size() && data[pos + 1] == '\n') {
        pos += 2;
        break;
      }
      ++count;
      if (data[pos++] == '\n') break;
    }
  }
  return out;
}

std::vector<std::uint64_t> index_of(const std::string& data) {
  ScratchDir dir;
  dir.write("F.TXT", data);
  File f;
  EXPECT_TRUE(f.open("F.TXT", "rb"));
  LineIndex index;
  EXPECT_TRUE(index.build(f));
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i < index.size(); ++i) out.push_back(index.offset(i));
  return out;
}

TEST(LineIndex, LineStarts) {
  const std::string x126(126, 'x'), x127(127, 'x'), x200(200, 'x');
  struct Case {
    const char* what;
    std::string data;
    std::vector<std::uint64_t> offsets;
  } cases[] = {
      {"empty file", "", {}},
      {"CR LF lines", "ab\r\ncd\r\n", {0, 4}},
      {"LF lines", "ab\ncd\n", {0, 3}},
      {"last line without line end", "ab\r\ncd", {0, 4}},
      {"empty lines", "\r\n\r\n\n", {0, 2, 4}},
      {"lone CR is text", "a\rb\r\n", {0}},
      {"126 characters and CR LF fit", x126 + "\r\n", {0}},
      {"126 characters and LF fit", x126 + "\n", {0}},
      {"127 characters leave the line end alone", x127 + "\r\n", {0, 127}},
      {"127 characters and LF", x127 + "\n", {0, 127}},
      {"200 characters are two lines", x200 + "\r\nz\r\n", {0, 127, 202}},
      {"254 characters without line end", x127 + x127, {0, 127}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index_of(c.data), c.offsets) << c.what;
    EXPECT_EQ(reference_offsets(c.data), c.offsets) << c.what;
  }
}

TEST(LineIndex, MatchesLineByLineReadOnLargeFiles) {
  // Lines of random length with CRs in odd places: long ones over several
  // megabytes, so that lines straddle the pass's read buffer, and many
  // short ones, so that the index spans several of its chunks.
  struct Case {
    std::size_t bytes;
    std::size_t max_len;
  } cases[] = {{3'500'000, 300}, {1'500'000, 12}};
  std::mt19937 rng(20240229);
  for (const Case& c : cases) {
    std::string data;
    while (data.size() < c.bytes) {
      std::size_t len = rng() % c.max_len;
      for (std::size_t i = 0; i < len; ++i)
        data += rng() % 40 == 0 ? '\r' : static_cast<char>('a' + rng() % 26);
      data += rng() % 3 == 0 ? "\n" : "\r\n";
    }
    const std::vector<std::uint64_t> expected = reference_offsets(data);
    EXPECT_EQ(index_of(data), expected) << "longest line " << c.max_len;
    if (c.max_len < 20) {
      EXPECT_GT(expected.size(), 3u * 65536);
    }
  }
}

TEST(LineIndex, ReadLineAtGivesTextModeLine) {
  ScratchDir dir;
  const std::string x200(200, 'y');
  dir.write("F.TXT", "first\r\n" + x200 + "\r\nlast");
  File f;
  ASSERT_TRUE(f.open("F.TXT", "rb"));
  LineIndex index;
  ASSERT_TRUE(index.build(f));
  ASSERT_EQ(index.size(), 4u);
  EXPECT_EQ(read_line_at(f, index.offset(0)), "first\n");
  EXPECT_EQ(read_line_at(f, index.offset(1)), std::string(127, 'y'));
  EXPECT_EQ(read_line_at(f, index.offset(2)), std::string(73, 'y') + "\n");
  EXPECT_EQ(read_line_at(f, index.offset(3)), "last");
  // Out of order, as the viewer reads when it moves back.
  EXPECT_EQ(read_line_at(f, index.offset(0)), "first\n");
  index.clear();
  EXPECT_TRUE(index.empty());
}

TEST(ShownText, CutsAtLastControlCharacterAndWidth) {
  struct Case {
    std::string line;
    std::size_t width;
    std::string shown;
  } cases[] = {
      {"hello\n", 78, "hello"},
      {"\n", 78, ""},
      {"", 78, ""},
      {"no line end", 78, "no line end"},
      {"tab\tinside\n", 78, "tab\tinside"},
      {"tab\tinside", 78, "tab"},  // a piece of a long line: cut at the tab
      {std::string(100, 'x') + "\n", 78, std::string(78, 'x')},
      {std::string("ab\0cd\n", 6), 78, "ab"},
      {"caf\xe9 \xc4\xc4\n", 78, "caf\xe9 \xc4\xc4"},  // bytes above 127 are text
      {"abcdef\n", 3, "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_text(c.line, c.width), c.shown) << c.line;
}

}  // namespace
}  // namespace kelpday
