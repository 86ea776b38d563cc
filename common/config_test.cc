#include "common/config.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

std::string bytes_of(const std::array<std::uint8_t, kConfigSize>& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// A golden configuration: D:\BBS\DISPLAY\, D:\KDAT\, log on.
std::string golden() {
  std::string b(kConfigSize, '\0');
  b.replace(0, 15, "D:\\BBS\\DISPLAY\\");
  b.replace(61, 8, "D:\\KDAT\\");
  b[122] = 1;
  return b;
}

TEST(ConfigRecord, FieldsAtTheirOffsets) {
  ConfigRecord c;
  ASSERT_TRUE(set_path_text(c.display_path, "D:\\BBS\\DISPLAY\\"));
  ASSERT_TRUE(set_path_text(c.data_path, "D:\\KDAT\\"));
  c.log_on = 1;
  EXPECT_EQ(bytes_of(encode_config(c)), golden());
  // Two different nonzero bytes show that the whole field is stored, low byte first.
  c.log_on = 0x0201;
  EXPECT_EQ(encode_config(c)[122], 0x01);
  EXPECT_EQ(encode_config(c)[123], 0x02);
}

TEST(ConfigRecord, BytesAfterTheNulAreKept) {
  std::string b = golden();
  // The display path's 15 characters put its NUL at byte 15, so filler starts at 16. The data
  // path's 8 put its NUL at 61 + 8 = 69, so filler starts at 70.
  for (std::size_t i = 16; i < 61; ++i) b[i] = static_cast<char>(i);
  for (std::size_t i = 70; i < 122; ++i) b[i] = static_cast<char>(0xA0 + i % 16);
  ConfigRecord c = decode_config(reinterpret_cast<const std::uint8_t*>(b.data()));
  EXPECT_EQ(path_text(c.display_path), "D:\\BBS\\DISPLAY\\");
  EXPECT_EQ(path_text(c.data_path), "D:\\KDAT\\");
  EXPECT_EQ(c.log_on, 1);
  EXPECT_EQ(bytes_of(encode_config(c)), b);
}

TEST(ConfigRecord, PathFieldHoldsSixtyCharacters) {
  ConfigRecord c;
  c.display_path.fill('x');
  const std::string sixty = std::string(59, 'P') + "\\";
  ASSERT_TRUE(set_path_text(c.display_path, sixty));
  EXPECT_EQ(path_text(c.display_path), sixty);
  EXPECT_EQ(c.display_path[60], '\0');
  EXPECT_FALSE(set_path_text(c.display_path, sixty + "Q"));
  EXPECT_EQ(path_text(c.display_path), sixty);  // unchanged
  ASSERT_TRUE(set_path_text(c.display_path, "C:\\"));
  EXPECT_EQ(c.display_path[4], 'P');  // the bytes behind stay
  c.data_path.fill('z');              // no NUL at all: the text stops at the field's end
  EXPECT_EQ(path_text(c.data_path), std::string(61, 'z'));
}

TEST(NormalizePath, TrailingWhiteSpaceAndOneSeparator) {
  struct Case {
    std::string in, out;
  };
  // The last separator alone picks the one added, so "/srv/bbs\\disp" gets a backslash; a path
  // with none, the empty one included, gets a backslash too. An existing pair at the end is not
  // collapsed.
  const Case cases[] = {
      {"D:\\BBS\\DISPLAY", "D:\\BBS\\DISPLAY\\"},
      {"D:\\BBS\\DISPLAY\\  ", "D:\\BBS\\DISPLAY\\"},
      {"D:\\BBS\\DISPLAY\\", "D:\\BBS\\DISPLAY\\"},
      {"E:\\SF\\DISP \t\n\v\f\r", "E:\\SF\\DISP\\"},
      {"", "\\"},
      {"   ", "\\"},
      {"\\", "\\"},
      {"  lead", "  lead\\"},
      {"DISP\\\\", "DISP\\\\"},
      {"A B", "A B\\"},
      // A Linux path keeps its slashes and its case.
      {"D:/BBS/", "D:/BBS/"},
      {"DISPLAY/", "DISPLAY/"},
      {"/srv/bbs/display", "/srv/bbs/display/"},
      {"/srv/bbs\\disp", "/srv/bbs\\disp\\"},
      {"c:\\bbs/disp", "c:\\bbs/disp/"},
  };
  for (const Case& c : cases) {
    std::string p = c.in;
    normalize_path(p);
    EXPECT_EQ(p, c.out) << "input \"" << c.in << "\"";
  }
}

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override { config = ConfigRecord{}; }
  void TearDown() override { config = ConfigRecord{}; }
  testing::ScratchDir dir_;
};

TEST_F(ConfigFileTest, ReadTakesTheFirst124Bytes) {
  struct Case {
    std::size_t length;
    bool read;
  };
  const Case cases[] = {{0, false},  {1, false},  {100, false}, {123, false},
                        {124, true}, {140, true}, {300, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::string file = golden() + std::string(200, 'L');
    file.resize(c.length);
    dir_.write("KELPDAY.CFG", file);
    config.data_path.fill('#');
    std::string before = bytes_of(encode_config(config));
    const IoResult<> read = config_read();
    EXPECT_EQ(read.ok(), c.read);
    if (!read.ok()) {
      EXPECT_EQ(read.failure().message(), "KELPDAY.CFG: shorter than 124 bytes");
    }
    // What came is in the buffer; behind it, what the buffer held.
    std::string want = file.substr(0, std::min(c.length, kConfigSize)) +
                       before.substr(std::min(c.length, kConfigSize));
    EXPECT_EQ(bytes_of(encode_config(config)), want);
  }
}

TEST_F(ConfigFileTest, MissingFileIsAFailure) {
  EXPECT_FALSE(config_read().ok());
  dir_.write("kelpday.cfg", golden());  // found without regard to case
  EXPECT_TRUE(config_read().ok());
  EXPECT_EQ(path_text(config.data_path), "D:\\KDAT\\");
}

TEST_F(ConfigFileTest, WriteReplacesTheWholeFile) {
  dir_.write("Kelpday.Cfg", std::string(140, 'x'));  // e.g. a legacy file
  ASSERT_TRUE(set_path_text(config.display_path, "D:\\BBS\\DISPLAY\\"));
  ASSERT_TRUE(set_path_text(config.data_path, "D:\\KDAT\\"));
  config.log_on = 1;
  EXPECT_TRUE(config_write().ok());
  EXPECT_EQ(dir_.read("Kelpday.Cfg"), golden());
  EXPECT_FALSE(dir_.exists("KELPDAY.CFG"));
  EXPECT_TRUE(config_read().ok());
  EXPECT_EQ(config.log_on, 1);
}

TEST_F(ConfigFileTest, WriteCreatesAMissingFile) {
  EXPECT_TRUE(config_write().ok());
  EXPECT_EQ(dir_.read("KELPDAY.CFG"), std::string(kConfigSize, '\0'));
}

TEST_F(ConfigFileTest, ReadOnlyFileIsNotWritten) {
  dir_.write("KELPDAY.CFG", "legacy");
  ASSERT_EQ(::chmod(dir_.at("KELPDAY.CFG").c_str(), 0444), 0);
  EXPECT_FALSE(config_write().ok());
  EXPECT_EQ(dir_.read("KELPDAY.CFG"), "legacy");
}

}  // namespace
}  // namespace kelpday
