// kelpday's HTML pages as a browser shows them: the calendar of --agenda
// --html and the page of --preview --html, rendered by headless Chromium
// (Debian's chromium, which `make test` installs) into a screenshot whose
// pixels are read back with libpng. The screen they show has a magenta top
// row and a cyan bottom row, which tell where its 80 x 25 cells are; the
// cells then must have the screen's colours, and a row of double lines
// must be drawn as one line across its cells.
//
// With KELPDAY_SCREENSHOT_DIR set, the calendar's screenshot is also
// written there as calendar-page.png (the README's picture):
//   KELPDAY_SCREENSHOT_DIR=$PWD/../doc ctest -R PagesInBrowser.Calendar
#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/scratch_dir.h"
#include "steps/calendar.h"
#include "tests/tools/program.h"
#include "tests/tools/records.h"

namespace kelpday::testing {
namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kMagenta{0xAA, 0x00, 0xAA}, kCyan{0x00, 0xAA, 0xAA}, kRed{0xAA, 0x00, 0x00},
    kBlue{0x00, 0x00, 0xAA}, kBlack{0, 0, 0}, kToday{0xFF, 0xF4, 0xC0};

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // row after row
  Rgb at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

std::optional<Image> read_png(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return std::nullopt;
  png.format = PNG_FORMAT_RGB;
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
    png_image_free(&png);
    return std::nullopt;
  }
  return image;
}

// The cells of the screen in a screenshot: from the top-left pixel of the
// magenta row to the bottom-right one of the cyan row.
struct Cells {
  double x0 = 0, y0 = 0, w = 0, h = 0;
  int x(int col, double f = 0.5) const { return static_cast<int>(x0 + (col + f) * w); }
  int y(int row, double f = 0.5) const { return static_cast<int>(y0 + (row + f) * h); }
};

std::optional<Cells> find_cells(const Image& image) {
  int min_x = image.width, min_y = image.height, max_x = -1, max_y = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = image.at(x, y);
      if (c == kMagenta) {
        min_x = std::min(min_x, x);
        min_y = std::min(min_y, y);
      } else if (c == kCyan) {
        max_x = std::max(max_x, x);
        max_y = std::max(max_y, y);
      }
    }
  }
  if (max_x <= min_x || max_y <= min_y) return std::nullopt;
  return Cells{double(min_x), double(min_y), (max_x + 1 - min_x) / 80.0,
               (max_y + 1 - min_y) / 25.0};
}

// Bright white drawn on blue, or most of it: where two glyphs meet, a
// pixel may be partly covered.
bool whitish(const Rgb& c) { return c.r > 0xC0 && c.g > 0xC0 && c.b > 0xC0; }

// The screen of the fixture: a magenta title row and a cyan status row,
// red and blue blanks, a yellow word, and a box of double lines.
std::string check_screen() {
  std::string s = "\x1B[0;1;37;45m" + std::string(30, ' ') + "KELP BED BBS" + std::string(38, ' ');
  s += "\x1B[3;11H\x1B[0;41m" + std::string(10, ' ');
  s += "\x1B[7;11H\x1B[1;37;44m\xC9" + std::string(30, '\xCD') + "\xBB";
  s += "\x1B[0;44m" + std::string(4, ' ') + "\x1B[0m";
  s += "\x1B[8;11H\x1B[1;37;44m\xBA"
       "  Welcome, caller!           "
       "\xBA";
  s += "\x1B[9;11H\xC8" + std::string(30, '\xCD') + "\xBC";
  s += "\x1B[12;11H\x1B[0;1;33mYELLOW\x1B[0m";
  s += "\x1B[25;1H\x1B[0;30;46m" + std::string(30, ' ') + "Press any key" + std::string(36, ' ') +
       "\x1B[25;80H \x1B[0m";
  return s;
}

// The fixture's cells as the screenshot must show them.
void expect_screen(const Image& image, const std::string& what) {
  const std::optional<Cells> found = find_cells(image);
  ASSERT_TRUE(found) << what << ": no screen in the screenshot";
  const Cells& c = *found;
  // A character is wider than tall, and the rows stand 1.2 font sizes apart.
  EXPECT_GT(c.w, 5);
  EXPECT_GT(c.h, c.w);
  for (int col = 10; col < 20; ++col)
    EXPECT_EQ(image.at(c.x(col), c.y(2)), kRed) << what << " col " << col;
  EXPECT_EQ(image.at(c.x(9), c.y(2)), kBlack) << what;
  EXPECT_EQ(image.at(c.x(20), c.y(2)), kBlack) << what;
  EXPECT_EQ(image.at(c.x(60), c.y(15)), kBlack) << what;
  // The blue blanks beside the box hold no white pixel.
  for (int col = 42; col < 46; ++col) {
    EXPECT_EQ(image.at(c.x(col), c.y(6)), kBlue) << what << " col " << col;
    for (int y = c.y(6, 0.05); y < c.y(6, 0.95); ++y) {
      for (int x = c.x(col, 0.05); x < c.x(col, 0.95); ++x) {
        ASSERT_FALSE(whitish(image.at(x, y))) << what << " col " << col;
      }
    }
  }
  // The double line of row 6: white rows of pixels that run unbroken from
  // column 11 to column 40 on blue.
  int lines = 0;
  for (int y = c.y(6, 0.02); y < c.y(6, 0.98); ++y) {
    if (!whitish(image.at(c.x(25), y))) continue;
    bool unbroken = true;
    for (int x = c.x(11, 0); x < c.x(41, 0); ++x) unbroken = unbroken && whitish(image.at(x, y));
    if (unbroken) ++lines;
  }
  EXPECT_GE(lines, 2) << what << ": no line drawn across the cells of row 6";
  EXPECT_EQ(image.at(c.x(25), c.y(6, 0.05)), kBlue) << what;
  // Bold yellow is bright yellow (#FFFF55) on black.
  int yellow = 0;
  for (int y = c.y(11, 0); y < c.y(12, 0); ++y) {
    for (int x = c.x(10, 0); x < c.x(16, 0); ++x) {
      const Rgb p = image.at(x, y);
      if (p.r > 0xE0 && p.g > 0xE0 && p.b > 0x40 && p.b < 0x70) ++yellow;
    }
  }
  EXPECT_GT(yellow, 20) << what;
}

class PagesInBrowser : public ::testing::Test {
 protected:
  PagesInBrowser() {
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    dir_.write("KELPDAY.CFG", config_bytes("DISP\\", "KDAT\\", 1));
    const CivilDate soon = add_days(SystemClock().today(), 7);
    const CivilDate later = add_days(SystemClock().today(), 12);
    dir_.write("KELPDAY.DAT",
               record_bytes("WELCOME", "WELC", 1, 0, 0, 0, 0, 0, 2, 0) +
                   record_bytes("NEWS", "NEWS", 1, 2, 1, 0, 0, 0, 2, 0) +
                   record_bytes("XMAS", "XMAS", 3, 0, 0, soon.month, soon.day, 0, 0, 0) +
                   record_bytes("OLDNEWS", "", 4, 0, 0, later.month, later.day, 0, 0, 0) +
                   record_bytes("LOGON", "LOGON", 1, 0, 0, 0, 0, 1, 1, 0) +
                   record_bytes("FEB", "FEB", 2, 0, 0, 2, 30, 0, 0, 0));
    dir_.write("KDAT/WELC.C0", check_screen());
    dir_.write("KDAT/WELC.C1", "\x1B[1;36mWelcome back!\x1B[0m\r\n\xB0\xB1\xB2\xDB");
    dir_.write("KDAT/WELC.B0", "Welcome");
    dir_.write("KDAT/WELC.B1", "Welcome back");
    dir_.write("KDAT/NEWS.C0", "\x1B[1;32mNews of the week\x1B[0m");
    dir_.write("KDAT/NEWS.C1", "\x1B[1;35mMore news\x1B[0m");
    dir_.write("KDAT/NEWS.B0", "News");
    dir_.write("KDAT/NEWS.B1", "More news");
    dir_.write("KDAT/XMAS.CLR", "\x1B[1;31;42m Merry Christmas \x1B[0m");
    dir_.write("KDAT/XMAS.BBS", "Merry Christmas");
    dir_.write("KDAT/LOGON.B0", "Logon");
  }

  // kelpday's page into `file`.
  void page(const std::vector<std::string>& args, const std::string& file) {
    std::vector<std::string> cmd = {"sh", "-c", "exec \"$@\" >" + shell_quote(dir_.at(file)), "sh",
                                    KELPDAY_PATH};
    cmd.insert(cmd.end(), args.begin(), args.end());
    ASSERT_EQ(run_program(cmd).status, 0) << args[0];
  }

  // Chromium's screenshot of a page, read back.
  std::optional<Image> screenshot(const std::string& file, int width, int height) {
    const std::string png = dir_.at(file + ".png");
    std::vector<std::string> cmd = {
        "timeout",
        "120",
        "chromium",
        "--headless",
        "--disable-gpu",
        "--hide-scrollbars",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--force-device-scale-factor=1",
        "--user-data-dir=" + dir_.at("profile"),
        "--window-size=" + std::to_string(width) + "," + std::to_string(height),
        "--screenshot=" + png,
        "file://" + dir_.at(file)};
    // Chromium's sandbox does not start as root (as CI runs).
    if (::geteuid() == 0) cmd.insert(cmd.begin() + 4, "--no-sandbox");
    const Outcome run = run_program(cmd);
    EXPECT_EQ(run.status, 0) << "chromium (Debian's package; make test installs it) failed";
    return read_png(png);
  }

  ScratchDir dir_;
};

TEST_F(PagesInBrowser, PreviewShowsTheScreensColoursAndLines) {
  page({"--preview", "WELCOME", "--html"}, "preview.html");
  const std::optional<Image> image = screenshot("preview.html", 900, 700);
  ASSERT_TRUE(image) << "no screenshot";
  expect_screen(*image, "preview");
}

TEST_F(PagesInBrowser, CalendarMarksTodayAndShowsTheScreens) {
  page({"--agenda", "--days", "31", "--html"}, "calendar.html");
  const std::optional<Image> image = screenshot("calendar.html", 1000, 2100);
  ASSERT_TRUE(image) << "no screenshot";
  expect_screen(*image, "calendar");
  // Today's cell: its background, a day's cell wide and more than a line high.
  int today = 0;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) today += image->at(x, y) == kToday;
  }
  EXPECT_GT(today, 100 * 40) << "today is not marked";
  if (const char* to = std::getenv("KELPDAY_SCREENSHOT_DIR"); to != nullptr && *to != '\0') {
    std::filesystem::copy_file(dir_.at("calendar.html.png"),
                               std::filesystem::path(to) / "calendar-page.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace kelpday::testing
