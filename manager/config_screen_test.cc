#include "manager/config_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/config.h"
#include "common/error.h"
#include "kit/error_popup.h"
#include "kit/help.h"
#include "kit/input.h"
#include "kit/window.h"
#include "manager/manager_fixture.h"

namespace kelpday {
namespace {

using kit::kKeyCtrlEnter;
using kit::kKeyDel;
using kit::kKeyEnter;
using kit::kKeyEsc;
using kit::kKeyTab;

// Screen places of the form: the window's interior starts at row 14,
// column 6; the fields are at interior (1, 2), (4, 2) and (7, 17).
constexpr int kDisplayRow = 15, kDataRow = 18, kLogRow = 21, kPathCol = 8, kLogCol = 23;

using testing::lines_of;

class ConfigScreenTest : public testing::ManagerTest {
 protected:
  std::string field(int row, int col, int width) const {
    return screen_row(row).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(width));
  }
};

TEST_F(ConfigScreenTest, TemplateIsTheNineLinesOfBoxes) {
  const std::vector<std::string> lines = lines_of(kConfigTemplate);
  ASSERT_EQ(lines.size(), 9u);
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(lines[i].size(), i < 6 ? 65u : 20u) << i;
  EXPECT_EQ(lines[0].substr(0, 26), "\xda\xc4 Spitfire Display Path \xc4");
  EXPECT_EQ(lines[1], "\xb3" + std::string(63, ' ') + "\xb3");
  EXPECT_EQ(lines[2], "\xc0" + std::string(63, '\xc4') + "\xd9");
  EXPECT_EQ(lines[3].substr(0, 22), "\xda\xc4 KELPDAY Data Path \xc4");
  EXPECT_EQ(lines[3].back(), '\xbf');
  EXPECT_EQ(lines[6], std::string(15, ' ') + "\xda\xc4\xc4\xc4\xbf");
  EXPECT_EQ(lines[7], "  Log File On: \xb3   \xb3");
  EXPECT_EQ(lines[8], std::string(15, ' ') + "\xc0\xc4\xc4\xc4\xd9");
}

TEST_F(ConfigScreenTest, FirstStartStoresTheNormalizedAnswers) {
  struct Case {
    const char* display;
    const char* data;
    const char* log;
    const char* want_display;
    const char* want_data;
    std::uint16_t log_on;
    bool display_there;  // else the popup says so
    bool data_there;
    std::vector<std::string> dos_notes;  // then these popups, in order
  } cases[] = {
      // Paths keep the case they are typed in.
      {"d:\\sf\\disp", "c:\\kdat\\", "y", "d:\\sf\\disp\\", "c:\\kdat\\", 1, false, false, {}},
      {"/tmp",
       "rel dir  ",
       "n",
       "/tmp/",
       "rel dir\\",
       0,
       true,
       false,
       {"Spitfire Display Path: DOS copies cannot use it, '/' is no DOS separator",
        "KELPDAY Data Path: DOS copies cannot use it, a blank in a name"}},
      // Refused characters are not taken; / separates directories as \ does.
      {"a*b/c?d;",
       "x",
       "Y",
       "ab/cd/",
       "x\\",
       1,
       false,
       false,
       {"Spitfire Display Path: DOS copies cannot use it, '/' is no DOS separator"}},
      {"/srv/BBS/Display",
       "DISPLAY/",
       "n",
       "/srv/BBS/Display/",
       "DISPLAY/",
       0,
       false,
       false,
       {"Spitfire Display Path: DOS copies cannot use it, '/' is no DOS separator",
        "KELPDAY Data Path: DOS copies cannot use it, '/' is no DOS separator"}},
      {"C:\\SPITFIRE\\DISPLAYFILES",
       "x",
       "n",
       "C:\\SPITFIRE\\DISPLAYFILES\\",
       "x\\",
       0,
       false,
       false,
       {"Spitfire Display Path: DOS copies cannot use it, a name longer than 8.3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    keys_.add_text(c.display);
    keys_.add(kKeyEnter);
    keys_.add_text(c.data);
    keys_.add(kKeyEnter);
    keys_.add_text(c.log);
    keys_.add(kKeyEnter);
    std::vector<const char*> notes;
    if (!c.display_there) notes.push_back(kDisplayDirMissing);
    if (!c.data_there) notes.push_back(kDataDirMissing);
    expect_notes(true, notes);
    for (const std::string& note : c.dos_notes) expect_popup(note);
    first_start_config();
    EXPECT_TRUE(keys_.done());
    auto stored = stored_config();
    ASSERT_TRUE(stored);
    EXPECT_EQ(path_text(stored->display_path), c.want_display);
    EXPECT_EQ(path_text(stored->data_path), c.want_data);
    EXPECT_EQ(stored->log_on, c.log_on);
    EXPECT_EQ(path_text(config.display_path), c.want_display);
    EXPECT_EQ(error_state().log_switch, c.log_on);
  }
}

TEST_F(ConfigScreenTest, FirstStartFormOnTheBareScreenWithEscOff) {
  kit::help_set_category(25);
  keys_.then([&] {
    const kit::Window* w = kit::window_info();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right), std::make_tuple(13, 5, 24, 73));
    EXPECT_EQ(w->border, 2);
    EXPECT_EQ(w->border_attr, 0x74);
    EXPECT_EQ(w->attr, 0x74);
    EXPECT_FALSE(w->shadow);
    EXPECT_EQ(kit::window_count(), 1);
    EXPECT_EQ(kit::help_category(), 7);
    EXPECT_EQ(field(14, 6, 26), "\xda\xc4 Spitfire Display Path \xc4");
    EXPECT_EQ(field(21, 8, 13), "Log File On: ");
    // Fields start blank; the one being edited in 0x1e, the others in 0x0e.
    EXPECT_EQ(field(kDisplayRow, kPathCol, 61), std::string(61, ' '));
    EXPECT_EQ(attr(kDisplayRow, kPathCol), 0x1e);
    EXPECT_EQ(attr(kDataRow, kPathCol + 60), 0x0e);
    EXPECT_EQ(attr(kLogRow, kLogCol), 0x0e);
    EXPECT_EQ(attr(kDisplayRow, kPathCol + 61), 0x74);
  });
  keys_.add(kKeyEsc);  // does nothing here
  keys_.add_text("x");
  keys_.then([&] {
    EXPECT_EQ(kit::window_count(), 1);
    EXPECT_EQ(field(kDisplayRow, kPathCol, 2), "x ");
  });
  keys_.add(kKeyTab);
  keys_.add_text("y");
  keys_.add(kKeyCtrlEnter);
  expect_notes(true, {kDisplayDirMissing, kDataDirMissing});
  first_start_config();
  EXPECT_EQ(kit::window_count(), 0);
  EXPECT_TRUE(kit::esc_enabled());
  EXPECT_EQ(kit::help_category(), 25);
  EXPECT_EQ(path_text(stored_config()->display_path), "x\\");
}

TEST_F(ConfigScreenTest, EditConfigStartsFromTheFile) {
  struct Case {
    const char* what;
    std::function<void(testing::KeysAndChecks&)> keys;
    const char* display;
    const char* data;
    std::uint16_t log_on;
  } cases[] = {
      {"completed at once keeps everything, the log switch too",
       [](auto& k) { k.add(kKeyCtrlEnter); }, "D:\\OLD\\", "C:\\DATA\\", 1},
      {"a first character replaces the old text",
       [](auto& k) {
         k.add_text("e:\\new");
         k.add(kKeyCtrlEnter);
       },
       "e:\\new\\", "C:\\DATA\\", 1},
      {"N switches the log off",
       [](auto& k) {
         k.add({kKeyTab, kKeyTab});
         k.add_text("n");
         k.add(kKeyEnter);
       },
       "D:\\OLD\\", "C:\\DATA\\", 0},
      {"an editing key keeps the text",
       [](auto& k) {
         k.add({kKeyTab, kit::kKeyEnd});
         k.add_text("x");
         k.add(kKeyCtrlEnter);
       },
       "D:\\OLD\\", "C:\\DATA\\x\\", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_config("D:\\OLD\\", "C:\\DATA\\", 1);
    keys_.then([&] {
      EXPECT_TRUE(kit::window_info()->shadow);
      EXPECT_EQ(field(kDisplayRow, kPathCol, 8), "D:\\OLD\\ ");
      EXPECT_EQ(field(kLogRow, kLogCol, 1), "Y");
    });
    c.keys(keys_);
    // No drive is mapped here: neither directory is there.
    expect_notes(true, {kDisplayDirMissing, kDataDirMissing});
    edit_config();
    EXPECT_TRUE(keys_.done());
    auto stored = stored_config();
    ASSERT_TRUE(stored);
    EXPECT_EQ(path_text(stored->display_path), c.display);
    EXPECT_EQ(path_text(stored->data_path), c.data);
    EXPECT_EQ(stored->log_on, c.log_on);
    EXPECT_EQ(kit::window_count(), 0);
  }
}

TEST_F(ConfigScreenTest, AnyNonzeroLogSwitchFromTheFileIsOn) {
  // A DOS program may have written any nonzero value where this one writes 1.
  for (std::uint16_t on : {1, 2, 0x8000, 0xFFFF}) {
    SCOPED_TRACE(on);
    // Directories that are there: no popup about them.
    dir_.mkdir("DISP");
    dir_.mkdir("DATA");
    write_config("DISP\\", "DATA\\", on);
    keys_.then([&] { EXPECT_EQ(field(kLogRow, kLogCol, 1), "Y"); });
    keys_.add(kKeyCtrlEnter);
    edit_config();
    EXPECT_TRUE(keys_.done());
    auto stored = stored_config();
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->log_on, 0);
    EXPECT_NE(error_state().log_switch, 0);
  }
}

TEST_F(ConfigScreenTest, EscInEditConfigChangesNothing) {
  write_config("D:\\OLD\\", "C:\\DATA\\", 0);
  const std::string before = dir_.read(kConfigFileName).value();
  kit::help_set_category(8);
  keys_.add_text("z:\\other");
  keys_.add(kKeyEsc);
  edit_config();
  EXPECT_EQ(dir_.read(kConfigFileName).value(), before);
  EXPECT_EQ(path_text(config.display_path), "D:\\OLD\\");
  EXPECT_EQ(kit::help_category(), 8);
  EXPECT_EQ(kit::window_count(), 0);
}

TEST_F(ConfigScreenTest, EditConfigWithoutAReadableFileSaysSoAndShowsNoForm) {
  for (const char* bytes : {static_cast<const char*>(nullptr), "short"}) {
    SCOPED_TRACE(bytes ? bytes : "no file");
    if (bytes) dir_.write(kConfigFileName, bytes);
    const kit::Screen::Cells before = kit::kit_state().screen.cells();
    // One key, for the popup: a form would run out of keys.
    keys_.then([&] { EXPECT_TRUE(shows(kConfigReadFailed)); });
    keys_.add(kKeyEnter);
    edit_config();
    EXPECT_EQ(kit::kit_state().screen.cells(), before);
    EXPECT_EQ(dir_.read(kConfigFileName), bytes ? std::optional<std::string>(bytes) : std::nullopt);
  }
}

TEST_F(ConfigScreenTest, PathThatDoesNotFitIsRefusedInItsField) {
  keys_.add_text(std::string(61, 'a'));  // the last position moves on: the check
  keys_.then([&] { EXPECT_TRUE(shows(kPathTooLong)); });
  keys_.add(kKeyEnter);  // dismisses the popup
  keys_.then([&] {
    EXPECT_FALSE(shows(kPathTooLong));
    // Still in the display field, on the 60th character.
    EXPECT_EQ(attr(kDisplayRow, kPathCol), 0x1e);
    EXPECT_EQ(kit::kit_state().screen.cursor().row, kDisplayRow);
    EXPECT_EQ(kit::kit_state().screen.cursor().col, kPathCol + 59);
  });
  keys_.add({kKeyDel, kKeyDel, kKeyTab});
  keys_.add_text("d");
  keys_.add(kKeyCtrlEnter);
  expect_notes(true, {kDisplayDirMissing, kDataDirMissing});
  expect_popup("Spitfire Display Path: DOS copies cannot use it, a name longer than 8.3");
  first_start_config();
  EXPECT_EQ(path_text(stored_config()->display_path), std::string(59, 'a') + "\\");
}

// A refusal from any field opens above the form: the frames and the other
// fields of rows 13-24 stay as they were while it waits.
TEST_F(ConfigScreenTest, PopupsLeaveTheFormsFramesUncovered) {
  for (const int field_row : {kDisplayRow, kDataRow}) {
    SCOPED_TRACE(field_row);
    kit::Screen form;
    if (field_row == kDataRow) keys_.add(kKeyTab);
    keys_.then([&] { form = kit::kit_state().screen; });
    keys_.add_text(std::string(61, 'a'));
    keys_.then([&] {
      EXPECT_NE(screen_row(10).find("[ Error ]"), std::string::npos);
      EXPECT_NE(screen_row(11).find(kPathTooLong), std::string::npos);
      for (int r = 13; r < kit::kRows; ++r) {
        if (r == field_row) continue;  // the text typed
        EXPECT_EQ(screen_row(r).substr(5, 69), form.text(r).substr(5, 69)) << r;
      }
    });
    keys_.add({kKeyEnter, kKeyEsc});
    write_config("DISP\\", "KDAT\\", 0);
    edit_config();
    EXPECT_TRUE(keys_.done());
  }
}

TEST_F(ConfigScreenTest, GarbageConfigurationIsNeverStoredCut) {
  // A data path field without its NUL, and a log switch that is neither 0
  // nor 1: the path cannot be stored as it stands, and the log, which any
  // nonzero value switches on, shows and stays on.
  std::string bytes =
      std::string("D:\\OK\\") + std::string(55, '\0') + std::string(61, 'Z') + "\x01\x02";
  ASSERT_EQ(bytes.size(), kConfigSize);
  dir_.write(kConfigFileName, bytes);
  keys_.then([&] { EXPECT_EQ(field(kLogRow, kLogCol, 1), "Y"); });
  keys_.add(kKeyCtrlEnter);  // from the display field: the data path was never left
  keys_.then([&] { EXPECT_TRUE(shows(kPathTooLong)); });
  keys_.add(kKeyEnter);
  keys_.add(kKeyTab);
  keys_.add_text("c:\\d");
  keys_.add(kKeyCtrlEnter);
  expect_notes(true, {kDisplayDirMissing, kDataDirMissing});
  edit_config();
  EXPECT_TRUE(keys_.done());
  auto stored = stored_config();
  ASSERT_TRUE(stored);
  EXPECT_EQ(path_text(stored->display_path), "D:\\OK\\");
  EXPECT_EQ(path_text(stored->data_path), "c:\\d\\");
  EXPECT_EQ(stored->log_on, 1);
}

TEST_F(ConfigScreenTest, PathFieldCheckTellsWhereThePathStopsFitting) {
  struct Case {
    std::string text;
    int position;
  } cases[] = {
      {std::string(59, 'A'), 0},
      {std::string(59, 'A') + "\\", 0},
      {std::string(58, 'A') + "   ", 0},
      {std::string(60, 'A'), 60},
      {std::string(61, 'A'), 60},
      {std::string(60, 'A') + "\\", 61},
      {std::string(59, 'A') + "/", 0},
      {std::string(60, 'A') + "/", 61},
      // Blank or the root: the cursor at the start.
      {"", 1},
      {"   ", 1},
      {"\\", 1},
      {"/", 1},
  };
  for (const Case& c : cases) {
    if (c.position != 0) keys_.add(kKeyEnter);  // for the popup
    EXPECT_EQ(path_field_check(c.text), c.position) << c.text;
    EXPECT_TRUE(keys_.done()) << c.text;
  }
}

TEST_F(ConfigScreenTest, ConfigurationThatCannotBeWrittenIsSaid) {
  struct Case {
    const char* what;
    void (*screen)();
  } cases[] = {{"a read-only file", edit_config}, {"a directory in its place", first_start_config}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.screen == edit_config) {
      write_config("D:\\OLD\\", "C:\\DATA\\", 1);
      ::chmod(dir_.at(kConfigFileName).c_str(), 0444);  // the DOS read-only attribute
    } else {
      ::unlink(dir_.at(kConfigFileName).c_str());
      dir_.mkdir(kConfigFileName);
      keys_.add_text("d");
      keys_.add(kKeyTab);
      keys_.add_text("k");
    }
    keys_.add(kKeyCtrlEnter);
    expect_popup(kConfigWriteFailed);
    expect_notes(false, {kDisplayDirMissing, kDataDirMissing});
    c.screen();
    EXPECT_TRUE(keys_.done());
    EXPECT_EQ(kit::window_count(), 0);
    // The values hold in memory until the program ends.
    EXPECT_EQ(config.log_on, c.screen == edit_config ? 1 : 0);
  }
}

// A stored directory that is not there is said, and stored all the same.
TEST_F(ConfigScreenTest, DirectoryThatIsNotThereIsSaidButStored) {
  dir_.mkdir("DISP");
  dir_.mkdir("KDAT");
  dir_.write("AFILE", "");
  struct Case {
    const char* display;
    const char* data;
    std::vector<const char*> said;  // the notes of the one window
    const char* stored_display;
    std::vector<const char*> dos;  // then the popups of paths DOS copies cannot use
  } cases[] = {
      {"disp", "kdat", {}, "disp\\", {}},  // found without regard to case
      {"disp/",
       "./kdat",
       {},
       "disp/",
       {"Spitfire Display Path: DOS copies cannot use it, '/' is no DOS separator",
        "KELPDAY Data Path: DOS copies cannot use it, '/' is no DOS separator"}},
      {"nodisp", "kdat", {kDisplayDirMissing}, "nodisp\\", {}},
      {"disp", "kdat\\sub", {kDataDirMissing}, "disp\\", {}},
      // A file is no directory; drive Q is not mapped.
      {"afile", "q:\\kdat", {kDisplayDirMissing, kDataDirMissing}, "afile\\", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.display) + " " + c.data);
    write_config("DISP\\", "KDAT\\", 0);
    keys_.add_text(c.display);
    keys_.add(kKeyTab);
    keys_.add_text(c.data);
    keys_.add(kKeyCtrlEnter);
    if (!c.said.empty()) expect_notes(true, c.said);
    for (const char* message : c.dos) expect_popup(message);
    edit_config();  // a window more than scripted runs out of keys
    EXPECT_TRUE(keys_.done()) << "no window of notes";
    EXPECT_EQ(path_text(stored_config()->display_path), c.stored_display);
    EXPECT_EQ(kit::window_count(), 0);
  }
}

// A blank directory would be stored as "\\" and a run would work in the
// host's root: both forms refuse it, and the root however it is spelled,
// with the cursor kept in the field.
TEST_F(ConfigScreenTest, BlankOrRootDirectoryIsRefusedInItsField) {
  dir_.mkdir("DISP");
  dir_.mkdir("KDAT");
  ASSERT_EQ(::symlink("/", dir_.at("ROOTLINK").c_str()), 0);
  testing::ScopedEnv drive_c("KELPDAY_DRIVE_C", dir_.path());
  struct Case {
    bool edit;        // the Config command, else the first start
    bool data_field;  // the refused text is typed in the data field
    std::string text;
    const char* said;
  } cases[] = {
      {false, false, "", kPathBlank},         {false, false, "    ", kPathBlank},
      {false, true, "", kPathBlank},          {false, false, "\\", kPathIsRoot},
      {false, true, "/", kPathIsRoot},        {true, false, "/tmp/..", kPathIsRoot},
      {true, true, "ROOTLINK/", kPathIsRoot}, {true, false, "\\.\\", kPathIsRoot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit ? "Config " : "first start ") +
                 (c.data_field ? "data " : "display ") + "\"" + c.text + "\"");
    write_config("DISP\\", "KDAT\\", 0);
    if (!c.edit) ::unlink(dir_.at(kConfigFileName).c_str());
    const int row = c.data_field ? kDataRow : kDisplayRow;
    if (c.data_field) {
      keys_.add_text(c.edit ? "disp" : "DISP");
      keys_.add(kKeyEnter);
    }
    keys_.add_text(c.text);
    keys_.add(kKeyEnter);
    keys_.then([&] { EXPECT_TRUE(shows(c.said)) << c.said; });
    keys_.add(kKeyEnter);  // dismisses the popup
    keys_.then([&] {
      EXPECT_EQ(attr(row, kPathCol), 0x1e);
      EXPECT_EQ(kit::kit_state().screen.cursor().row, row);
      EXPECT_EQ(kit::kit_state().screen.cursor().col, kPathCol);
    });
    for (int i = 0; i < 12; ++i) keys_.add(kKeyDel);
    if (!c.data_field) {
      keys_.add_text("C:\\");  // a drive root is a mapped directory
      keys_.add(kKeyEnter);
    }
    keys_.add_text("KDAT");
    keys_.add(kKeyCtrlEnter);
    (c.edit ? edit_config : first_start_config)();
    EXPECT_TRUE(keys_.done());
    auto stored = stored_config();
    ASSERT_TRUE(stored);
    EXPECT_EQ(path_text(stored->display_path),
              c.data_field ? (c.edit ? "disp\\" : "DISP\\") : "C:\\");
    EXPECT_EQ(path_text(stored->data_path), "KDAT\\");
  }
}

}  // namespace
}  // namespace kelpday
