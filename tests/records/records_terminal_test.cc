// The record commands in a real terminal: a record of each kind added,
// edited, deleted, viewed, printed and packed away, with the data file
// checked byte for byte after each step.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/scratch_dir.h"
#include "tests/harness/keys.h"
#include "tests/harness/terminal.h"
#include "tests/tools/program.h"
#include "tests/tools/records.h"

namespace kelpday::testing {
namespace {

// A name field of 9 bytes: the text, a NUL, then the given rest.
std::string name(const std::string& text, const std::string& rest = "") {
  std::string f = text + '\0' + rest;
  f.resize(9, '\0');
  return f;
}

struct Rec {
  std::string display, source;
  std::uint16_t kind = 0, mode = 0, arg = 0, month = 0, day = 0, bbs = 0, count = 0, next = 0;
  std::string bytes() const {
    return display + source + u16(kind) + u16(mode) + u16(arg) + u16(month) + u16(day) + u16(bbs) +
           u16(count) + u16(next);
  }
};

// KELPDAY.CFG: two paths in 61-byte fields and the log switch.
std::string config_bytes() { return field("DISP\\", 61) + field("DATA\\", 61) + u16(0); }

class RecordsTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("KELPDAY.CFG", config_bytes());
    dir_.write("KELPDAY.DAT", "");
    dir_.mkdir("DISP");
    dir_.mkdir("DATA");
  }
  std::unique_ptr<Terminal> start(const std::string& printer,
                                  std::vector<std::string> argv = {KELPDAY_PATH}) {
    auto t = std::make_unique<Terminal>(
        std::move(argv),
        TerminalOptions{.cwd = dir_.path(), .env = {"KELPDAY_PRINTER=" + printer}});
    EXPECT_TRUE(t->wait_for_text("F1=Help"));
    t->settle();
    return t;
  }
  // Sends keys and waits until the screen shows a text.
  static void step(Terminal& t, const std::string& keys, const std::string& text) {
    t.send(keys);
    ASSERT_TRUE(t.wait_for_text(text)) << "after " << keys << " no " << text << "\n"
                                       << t.screen_text();
    t.settle();
  }
  std::string data() const { return dir_.read("KELPDAY.DAT").value_or("<missing>"); }
  // Waits until the data file holds the bytes (Pack runs a child process).
  std::string data_when(Terminal& t, const std::string& expected) const {
    for (int i = 0; i < 100 && data() != expected; ++i) t.pump(50);
    return data();
  }
  ScratchDir dir_;
};

TEST_F(RecordsTerminalTest, AddEditDeleteViewPrintPack) {
  const std::string out = dir_.at("out.prn");
  auto t = start(out);

  // One record of each kind, from the Data menu's Add.
  step(*t, "da", " Enter Record Type");
  step(*t, std::string("r") + keys::kEnter, "Rotation Type:");
  t->send(std::string("welcome") + keys::kTab + "welc" + keys::kTab + "n17" + keys::kEnter + "3" +
          keys::kEnter);
  ASSERT_TRUE(t->wait_for_no_text("Rotation Type:"));
  Rec rotate{name("WELCOME "), name("WELC    "), 1, 1, 7, 0, 0, 0, 3, 0};
  Rec move{name("NEWS    "), name("XMAS    "), 2, 0, 0, 12, 25, 1, 0, 0};
  Rec copy{name("BULL    "), name("BULL2   "), 3, 0, 0, 7, 4, 1, 0, 0};
  Rec remove{name("OLD     "), std::string(9, '\0'), 4, 0, 0, 1, 31, 0, 0, 0};

  step(*t, "a", " Enter Record Type");
  step(*t, keys::kEnter, "Move Online Record");
  t->send(std::string("news") + keys::kTab + "xmas" + keys::kTab + keys::kTab + "1225" +
          keys::kCtrlEnter);
  ASSERT_TRUE(t->wait_for_no_text("Move Online Record"));

  step(*t, "a", " Enter Record Type");
  step(*t, std::string("c") + keys::kEnter, "Copy Online Record");
  t->send(std::string("bull") + keys::kTab + "bull2" + keys::kTab + "y0704" + keys::kCtrlEnter);
  ASSERT_TRUE(t->wait_for_no_text("Copy Online Record"));

  step(*t, "a", " Enter Record Type");
  step(*t, std::string("d") + keys::kEnter, "Delete Offline Record");
  t->send(std::string("old") + keys::kTab + "n0131" + keys::kCtrlEnter);
  ASSERT_TRUE(t->wait_for_no_text("Delete Offline Record"));
  t->settle();
  ASSERT_EQ(data(), rotate.bytes() + move.bytes() + copy.bytes() + remove.bytes());

  // Edit each record once in one Edit run: after each form the picker is
  // back over the panel, its highlight on the second line again. Every
  // edited record comes back with its names trimmed.
  struct EditStep {
    std::string pick;   // keys that choose the record in the picker
    const char* panel;  // its summary in the panel
    std::string form;   // keys in the form, ending it
  } edits[] = {
      {"", "Moves on 12/25",
       std::string(keys::kTab) + keys::kTab + keys::kTab + keys::kTab + "26" + keys::kCtrlEnter},
      {keys::kUp, "Activates Every 7 Days",
       std::string(keys::kTab) + keys::kTab + keys::kTab + keys::kTab + "21" + keys::kCtrlEnter},
      {keys::kDown, "Goes online on 07/04",
       std::string(keys::kTab) + keys::kTab + "n" + keys::kCtrlEnter},
      {std::string(keys::kDown) + keys::kDown, "Offline on 01/31",
       std::string(keys::kTab) + keys::kTab + "0228" + keys::kCtrlEnter},
  };
  step(*t, "e", "001  File: NEWS");
  for (const EditStep& e : edits) {
    SCOPED_TRACE(e.panel);
    step(*t, e.pick + keys::kEnter, e.panel);
    t->send(e.form);
    ASSERT_TRUE(t->wait_for_no_text("Month to Move:") && t->wait_for_no_text("Rotation Type:"));
    ASSERT_TRUE(t->wait_for_text("001  File: NEWS")) << t->screen_text();
    t->settle();
  }
  t->send(keys::kEsc);
  ASSERT_TRUE(t->wait_for_no_text("001  File: NEWS"));
  t->settle();
  move.display = name("NEWS", "   ");
  move.source = name("XMAS", "   ");
  move.day = 26;
  rotate.display = name("WELCOME");
  rotate.source = name("WELC", "   ");
  rotate.arg = 21;
  copy.display = name("BULL", "   ");
  copy.source = name("BULL2", "  ");
  copy.bbs = 0;
  remove.display = name("OLD", "    ");
  remove.month = 2;
  remove.day = 28;
  ASSERT_EQ(data(), rotate.bytes() + move.bytes() + copy.bytes() + remove.bytes());

  // Delete the first: N keeps it, Y deletes it.
  for (const char* answer : {"n", "y"}) {
    step(*t, "d", "000  File: WELCOME");
    step(*t, std::string(keys::kUp) + keys::kEnter, "Delete record 000 WELCOME? (Y/N)");
    EXPECT_NE(t->screen_text().find("[ Question ]"), std::string::npos) << t->screen_text();
    t->send(answer);
    ASSERT_TRUE(t->wait_for_no_text("Delete record 000 WELCOME?"));
    t->settle();
    if (*answer == 'n') {
      ASSERT_EQ(data(), rotate.bytes() + move.bytes() + copy.bytes() + remove.bytes());
    }
  }
  Rec deleted = rotate;
  deleted.kind = 0;
  deleted.display = name("deleted");
  ASSERT_EQ(data(), deleted.bytes() + move.bytes() + copy.bytes() + remove.bytes());

  // View: the keypad's plus and PgDn step on, the keypad's minus back.
  step(*t, "v", "Grey +/- keys switch recs.");
  EXPECT_TRUE(t->wait_for_text("SF File: deleted KDY File: WELC"));
  step(*t, keys::kKeypadPlus, "SF File: NEWS KDY File: XMAS");
  step(*t, keys::kPgDn, "Goes online on 07/04");
  step(*t, keys::kKeypadMinus, "Moves on 12/26");
  t->send(keys::kEsc);
  ASSERT_TRUE(t->wait_for_no_text("Grey +/- keys switch recs."));

  // Print to the file: it says how many records went where.
  step(*t, "p", "Printed 4 records to " + dir_.at("out.prn"));
  t->send(keys::kEnter);
  ASSERT_TRUE(t->wait_for_no_text("Printed 4 records"));
  t->settle();
  EXPECT_EQ(dir_.read("out.prn"),
            "SF File: deleted KDY File: WELC\r\nBWonly: No.\r\n"
            "SF File: NEWS KDY File: XMAS\r\nBWonly: Yes.\r\nMove Online File\r\n\r\n"
            "Moves on 12/26\r\n"
            "SF File: BULL KDY File: BULL2\r\nBWonly: No.\r\nCopy Online File\r\n\r\n"
            "Goes online on 07/04\r\n"
            "SF File: OLD KDY File: \r\nBWonly: No.\r\nDelete Offline File\r\n\r\n"
            "Offline on 02/28\r\n"
            "\r\n\f");
  EXPECT_FALSE(t->wait_for_text("Check your Printer.", 200));

  // Pack removes the deleted record.
  t->send(keys::kEsc);
  t->settle();
  t->send("fp");
  EXPECT_EQ(data_when(*t, move.bytes() + copy.bytes() + remove.bytes()),
            move.bytes() + copy.bytes() + remove.bytes());
  ASSERT_TRUE(t->wait_for_text("Packed: 1 deleted record removed")) << t->screen_text();
  t->settle();
  t->send(keys::kEnter);
  t->settle();

  t->send(keys::kEsc);
  t->settle();
  t->send(keys::kEsc);
  EXPECT_EQ(t->wait_exit(), 0);
}

TEST_F(RecordsTerminalTest, FailingPrinterIsSaid) {
  dir_.write("KELPDAY.DAT", Rec{name("A"), name("B"), 2, 0, 0, 1, 2, 0, 0, 0}.bytes());
  for (const std::string& printer : {std::string("/dev/full"), std::string("|exit 1")}) {
    SCOPED_TRACE(printer);
    auto t = start(printer);
    step(*t, "dp", "Check your Printer.");
    t->send(keys::kEnter);
    ASSERT_TRUE(t->wait_for_no_text("Check your Printer."));
    t->send(std::string(keys::kEsc) + keys::kEsc);
    EXPECT_EQ(t->wait_exit(), 0);
  }
}

TEST_F(RecordsTerminalTest, DataFileThatCannotBeWrittenIsSaid) {
  ASSERT_TRUE(strace_works()) << "strace cannot trace here";
  const std::string one = Rec{name("A"), name("B"), 2, 0, 0, 1, 2, 0, 0, 0}.bytes();
  dir_.write("KELPDAY.DAT", one);
  auto t = start(dir_.at("out.prn"), under_strace("write,pwrite64", "ENOSPC", "1+",
                                                  dir_.at("KELPDAY.DAT"), {KELPDAY_PATH}));
  // Add, then Delete: each says that the file was not written.
  step(*t, "da", " Enter Record Type");
  step(*t, keys::kEnter, "Move Online Record");
  step(*t, std::string("N") + keys::kTab + "S" + keys::kCtrlEnter, "Error writing KELPDAY.DAT");
  t->send(keys::kEnter);
  ASSERT_TRUE(t->wait_for_no_text("Error writing KELPDAY.DAT"));
  step(*t, "d", "000  File: A");
  step(*t, keys::kEnter, "Delete record 000 A? (Y/N)");
  step(*t, "y", "Error writing KELPDAY.DAT");
  t->send(keys::kEnter);
  ASSERT_TRUE(t->wait_for_no_text("Error writing KELPDAY.DAT"));
  EXPECT_EQ(data(), one);
  t->send(std::string(keys::kEsc) + keys::kEsc);
  EXPECT_EQ(t->wait_exit(), 0);
}

TEST_F(RecordsTerminalTest, EmptyDataFileHasNothingToViewOrPrint) {
  const std::string out = dir_.at("out.prn");
  auto t = start(out);
  for (const char* key : {"v", "p"}) {
    step(*t, std::string("d") + key, "No Records in Data File.");
    t->send(keys::kEnter);
    ASSERT_TRUE(t->wait_for_no_text("No Records in Data File."));
    t->send(keys::kEsc);
    t->settle();
  }
  EXPECT_FALSE(dir_.exists("out.prn"));
  t->send(keys::kEsc);
  EXPECT_EQ(t->wait_exit(), 0);
}

}  // namespace
}  // namespace kelpday::testing
