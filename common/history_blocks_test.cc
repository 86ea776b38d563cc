#include "common/history_blocks.h"

#include <gtest/gtest.h>

#include <string>

#include "common/history_file.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

// Three blocks and a little of lines of every length: every offset's
// bytes either way are the file's, and each next line start is the one
// after the first line end from there, whatever block holds it.
TEST(HistoryBlocks, BytesEitherWayAndLineStartsAcrossBlocks) {
  testing::ScratchDir dir;
  std::string text;
  for (std::size_t n = 0; text.size() < 3 * HistoryBlocks::kBlock + 100; n += 997) {
    text += std::string(n % 5000, static_cast<char>('a' + n % 26)) + "\r\n";
  }
  dir.write(kHistoryFileName, text);
  File file;
  ASSERT_TRUE(open_history_file(file, "rb"));
  HistoryBlocks in(file, text.size());
  for (std::uint64_t pos = 0; pos <= text.size(); pos += 331) {
    SCOPED_TRACE(pos);
    const std::string_view on = in.from(pos, 10);
    EXPECT_GE(on.size(), std::min<std::size_t>(10, text.size() - pos));
    EXPECT_EQ(on, std::string_view(text).substr(pos, on.size()));
    const std::string_view back = in.before(pos);
    EXPECT_EQ(back.empty(), pos == 0);
    EXPECT_EQ(back, std::string_view(text).substr(pos - back.size(), back.size()));
    const std::size_t lf = text.find('\n', pos);
    EXPECT_EQ(in.next_line(pos), lf == std::string::npos ? text.size() : lf + 1);
  }
  EXPECT_FALSE(in.failed());
}

// A file shorter than the end it is read to is cut short: a read error,
// said so.
TEST(HistoryBlocks, AFileEndingBeforeItsEndFails) {
  testing::ScratchDir dir;
  dir.write(kHistoryFileName, std::string(100, 'a'));
  File file;
  ASSERT_TRUE(open_history_file(file, "rb"));
  HistoryBlocks in(file, 200);
  EXPECT_EQ(in.from(50).size(), 50u);
  EXPECT_FALSE(in.failed());
  EXPECT_EQ(in.before(150), "");
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(in.from(120), "");
  EXPECT_FALSE(in.next_line(60));
  EXPECT_EQ(history_read_failure(file).message(),
            std::string(kHistoryFileName) + ": cut short while it was read");
}

}  // namespace
}  // namespace kelpday
