// Preview and the screen viewer: what the title says, which file is shown,
// the keys that step the date and switch the form, and View's prepared file.
#include "manager/display_preview.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "commit/first_run_day.h"
#include "common/config.h"
#include "kit/keys.h"
#include "kit/window.h"
#include "manager/record_commands.h"
#include "manager/record_fixture.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

using kit::kKeyEnter;
using kit::kKeyEsc;
using testing::make_record;

const CivilDate kToday = make_date(2027, 12, 25);

class PreviewTest : public testing::RecordScreenTest {
 protected:
  void SetUp() override {
    RecordScreenTest::SetUp();
    config = ConfigRecord{};
    set_path_text(config.display_path, "DISP\\");
    set_path_text(config.data_path, "KDAT\\");
    // A rotation on every run, both forms, WELC.C1 next.
    ScheduleRecord welcome = make_record(1, "WELCOME", "WELC");
    welcome.file_count = 3;
    welcome.next_index = 1;
    ScheduleRecord old = make_record(4, "OLD", "OLD");
    old.last_run_or_month = 12;
    old.day = 26;
    write_data({welcome, old});
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    for (const char* ext : {"C0", "C1", "C2", "B0", "B1", "B2"}) {
      dir_.write(std::string("KDAT/WELC.") + ext, std::string("\x1B[1;33m\xC9\xCD\xBB ") + ext);
    }
    dir_.write("DISP/OLD.CLR", "old");
    dir_.write("DISP/LONELY.CLR", "\x1B[5;31mlonely");
  }
  // The title line, trailing blanks removed.
  static std::string title() {
    std::string t = screen_row(0);
    return t.substr(1, t.find_last_not_of(' '));
  }
  FixedClock clock_{kToday};
};

TEST_F(PreviewTest, TellsTheFileAndWhyForEachDay) {
  struct Case {
    const char* name;
    int days;  // after today
    bool plain;
    std::string title;
    std::string bytes;
  };
  const Case cases[] = {
      {"WELCOME", 0, false, "2027-12-25 WELC.C1: #0 WELCOME, rotate on 2027-12-25",
       "\x1B[1;33m\xC9\xCD\xBB C1"},
      {"WELCOME", 1, false, "2027-12-26 WELC.C2: #0 WELCOME, rotate on 2027-12-26",
       "\x1B[1;33m\xC9\xCD\xBB C2"},
      {"WELCOME", 2, true, "2027-12-27 WELC.B0: #0 WELCOME, rotate on 2027-12-27",
       "\x1B[1;33m\xC9\xCD\xBB B0"},
      {"OLD", 0, false, "2027-12-25 OLD.CLR as it is: no run up to 2027-12-25 changes it", "old"},
      {"OLD", 1, false, "2027-12-26 OLD.CLR is gone: #1 OLD, delete on 2027-12-26", ""},
      {"LONELY", 0, false, "2027-12-25 LONELY.CLR as it is: no record puts it in place",
       "\x1B[5;31mlonely"},
      {"NOBODY", 0, false, "2027-12-25 NOBODY.CLR is not there", ""},
  };
  for (const Case& c : cases) {
    PreviewScreens p(c.name, kToday, kToday);
    if (c.plain) p.toggle_plain();
    for (int d = 0; d < c.days; ++d) ASSERT_TRUE(p.step_day(1));
    EXPECT_EQ(p.title(), c.title) << c.name << " " << c.days;
    EXPECT_EQ(p.bytes(), c.bytes) << c.name << " " << c.days;
  }
  PreviewScreens p("WELCOME", kToday, kToday);
  EXPECT_FALSE(p.step_day(-1));  // not before the first day a run is to come
  EXPECT_TRUE(p.step_day(static_cast<int>(kMaxPreviewDays)));
  EXPECT_FALSE(p.step_day(1));
}

TEST_F(PreviewTest, StartsTomorrowOnceTodaysRunIsMade) {
  EXPECT_EQ(day_number(first_run_day(clock_.today())), day_number(kToday));
  dir_.write("KELPDAY.RUN", "2027-12-25\r\n");
  EXPECT_EQ(day_number(first_run_day(clock_.today())), day_number(kToday) + 1);
}

TEST_F(PreviewTest, TheCommandShowsTheScreenAndStepsTheDays) {
  keys_.add_text("welcome");
  keys_.then([&] {
    const kit::Window* w = kit::window_info();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right), std::make_tuple(9, 18, 13, 61));
    EXPECT_TRUE(shows("Display name:  WELCOME"));
    EXPECT_TRUE(shows("Date:          2027-12-25"));
  });
  keys_.add({kKeyEnter, kKeyEnter});
  keys_.then([&] {
    EXPECT_EQ(title(), "2027-12-25 WELC.C1: #0 WELCOME, rotate on 2027-12-25");
    EXPECT_EQ(attr(0, 0), 0x70);
    // The art from row 1: bright yellow CP437 box lines.
    EXPECT_EQ(screen_row(1).substr(0, 6), "\xC9\xCD\xBB C1");
    EXPECT_EQ(attr(1, 0), 0x0E);
    EXPECT_EQ(attr(1, 10), 0x07);
  });
  keys_.add(kit::kKeyGreyPlus);
  keys_.then([&] { EXPECT_EQ(title(), "2027-12-26 WELC.C2: #0 WELCOME, rotate on 2027-12-26"); });
  keys_.add('p');
  keys_.then([&] { EXPECT_EQ(title(), "2027-12-26 WELC.B2: #0 WELCOME, rotate on 2027-12-26"); });
  keys_.add('-');
  keys_.then([&] { EXPECT_EQ(title(), "2027-12-25 WELC.B1: #0 WELCOME, rotate on 2027-12-25"); });
  keys_.add(kKeyEsc);
  preview_command(clock_);
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(kit::window_count(), 0);
  EXPECT_EQ(dir_.read("DISP/OLD.CLR"), "old");  // nothing is changed
}

TEST_F(PreviewTest, ABlankNameChoosesARecordAndABadDateIsSaid) {
  keys_.add(kKeyEnter);
  keys_.add_text("2027-12-24");
  keys_.add(kKeyEnter);
  keys_.then([&] { EXPECT_TRUE(shows("Date: YYYY-MM-DD, from 2027-12-25")); });
  keys_.add(kKeyEsc);  // the popup
  keys_.add_text("2027-12-26");
  keys_.add(kKeyEnter);
  // The picker, on its second line: OLD.
  keys_.then([&] { EXPECT_TRUE(shows("File: OLD")); });
  keys_.add(kKeyEnter);
  keys_.then(
      [&] { EXPECT_EQ(title(), "2027-12-26 OLD.CLR is gone: #1 OLD, delete on 2027-12-26"); });
  keys_.add(kKeyEsc);
  preview_command(clock_);
  EXPECT_TRUE(keys_.done());
}

TEST_F(PreviewTest, LongFilesPageAndViewShowsThePreparedFile) {
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
  dir_.write("KDAT/WELC.C1", lines);
  keys_.add('s');
  keys_.then([&] {
    EXPECT_EQ(title(), "WELC.C1: prepared file of #0 WELCOME");
    EXPECT_EQ(screen_row(1).substr(0, 6), "line 0");
  });
  keys_.add(kit::kKeyPgDn);
  keys_.then([&] { EXPECT_EQ(screen_row(1).substr(0, 6), "line 6"); });  // the last page
  keys_.add(kit::kKeyPgUp);
  keys_.then([&] { EXPECT_EQ(screen_row(1).substr(0, 6), "line 0"); });
  keys_.add('P');
  keys_.then([&] { EXPECT_EQ(title(), "WELC.B1: prepared file of #0 WELCOME"); });
  keys_.add({kKeyEsc, kKeyEsc});
  view_command();
  EXPECT_TRUE(keys_.done());
}

// A file that cannot be read: the title says why, from the first look.
TEST_F(PreviewTest, TheTitleSaysWhyAFileCannotBeRead) {
  ASSERT_EQ(::unlink(dir_.at("KDAT/WELC.C1").c_str()), 0);
  keys_.add('s');
  keys_.then([&] {
    EXPECT_EQ(title(),
              "WELC.C1: prepared file of #0 WELCOME (KDAT\\WELC.C1: No such file or "
              "directory)");
  });
  keys_.add({kKeyEsc, kKeyEsc});
  view_command();
  EXPECT_TRUE(keys_.done());
}

}  // namespace
}  // namespace kelpday
