#include "tests/sweep/manager_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "common/left_records_testing.h"
#include "tests/harness/keys.h"
#include "tests/harness/terminal.h"
#include "tests/tools/records.h"

namespace kelpday::testing {
namespace {
namespace fs = std::filesystem;

std::string version(const Tree& t, const std::string& rel) {
  const auto it = t.find(rel);
  return it == t.end() ? "<absent>" : it->second;
}

std::string config(const std::string& display, const std::string& data, std::uint16_t log_on) {
  return field(display, 61) + field(data, 61) + u16(log_on);
}

// A record as the manager stores it: names NUL-terminated in 9 bytes.
std::string record(const std::string& display, const std::string& source, std::uint16_t kind,
                   std::uint16_t month, std::uint16_t day, std::uint16_t bbs,
                   std::uint16_t count = 0, std::uint16_t next = 0) {
  return field(display, 9) + field(source, 9) + u16(kind) + u16(0) + u16(0) + u16(month) +
         u16(day) + u16(bbs) + u16(count) + u16(next);
}

const std::string kNews = record("NEWS", "XMAS", 2, 12, 25, 0xFFFF);
const std::string kBull = record("BULL", "BULL2", 3, 7, 4, 0);

// A key sequence and what the screen shows when it has been taken.
struct Step {
  std::string keys;
  std::string until;
  bool gone = false;  // until the text is no longer shown
};

bool shows_failure(const std::string& screen) {
  return screen.find("Error") != std::string::npos || screen.find("annot ") != std::string::npos;
}

// Whether a row gives an OS's reason for a failure ("000 NEWS  DISP\NEWS.CLR:
// Input/output error" is a line of Rotate's outcome).
bool gives_os_reason(const std::string& row) {
  static const std::vector<std::string> reasons = [] {
    std::vector<std::string> all;
    for (int e = 1; e < 134; ++e) all.emplace_back(std::strerror(e));
    return all;
  }();
  return std::any_of(reasons.begin(), reasons.end(),
                     [&row](const std::string& r) { return row.find(r) != std::string::npos; });
}

// The rows of a screen that tell a failure, in the manager's error texts or
// with the OS's reason. A row that only names a file ("Saved in
// KELPDAY.CFG") tells none.
std::string telling_rows(const std::string& screen) {
  std::string rows;
  std::size_t start = 0;
  while (start < screen.size()) {
    std::size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    const std::string row = screen.substr(start, end - start);
    if (shows_failure(row) || gives_os_reason(row))
      rows += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
    start = end + 1;
  }
  return rows;
}

// Closes what is open and ends the program: Esc closes a popup, a window
// or a pull-down and, on the menu bar, ends the program. A popup or window
// drops the keys typed before it shows, so no Esc is sent while a command
// works under its " Working, Please Wait." box with no popup over it, each
// waits for the screen to be still, and one that changed nothing is sent
// again.
void end_program(Terminal& t) {
  const auto busy = [&t] {
    const std::string screen = t.screen_text();
    return screen.find("Working, Please Wait.") != std::string::npos &&
           screen.find("[ Error ]") == std::string::npos;
  };
  for (int sent = 0; sent < 12 && t.running(); ++sent) {
    for (int waited = 0; waited < 10000 && t.running() && busy(); waited += 20) t.pump(20);
    t.settle(50);
    const std::string before = t.screen_text();
    t.send(keys::kEsc);
    for (int waited = 0; waited < 1000 && t.running() && t.screen_text() == before; waited += 20) {
      t.pump(20);
    }
  }
}

// Starts the manager with the environment words, types the steps and ends
// it. The report is every screen that a step ended on: a popup that says
// why a command failed is on one of them.
RunResult drive(const fs::path& root, const std::vector<std::string>& env,
                const std::vector<Step>& steps) {
  Terminal t({KELPDAY_PATH}, {.cwd = root.string(), .env = env});
  RunResult result;
  const bool started = t.wait_for_text("F1=Help", 10000);
  t.settle(50);
  for (const Step& s : steps) {
    if (!started || !t.running()) break;
    t.send(s.keys);
    for (int waited = 0; waited < 5000 && t.running(); waited += 20) {
      t.pump(20);
      const std::string screen = t.screen_text();
      if ((screen.find(s.until) != std::string::npos) != s.gone || shows_failure(screen)) break;
    }
    t.settle(50);
    const std::string screen = t.screen_text();
    result.report += telling_rows(screen);
    // The popup waits for a key: the rest is end_program's.
    if (shows_failure(screen)) break;
  }
  end_program(t);
  result.status = t.wait_exit(1000);
  if (result.status == -1) {
    t.signal(SIGKILL);
    result.status = t.wait_exit(5000);
  }
  result.report += telling_rows(t.screen_text());
  return result;
}

// The keys of a command, as the screen shows the schedule it finds: a run
// after a kill types them over the record that the killed run left old or
// new.
using StepsFor = std::function<std::vector<Step>(const std::string& data_file)>;

Operation manager_op(const std::string& name, StepsFor steps,
                     std::function<void(const Tree&, const Tree&)> check_new) {
  Operation op;
  op.name = name;
  op.records_in_place = true;
  op.reports_on_screen = true;
  op.from_first_key = true;
  op.prepare = [](const fs::path& root) {
    std::ofstream(root / "KELPDAY.CFG", std::ios::binary) << config("DISP\\", "DATA\\", 0xFFFF);
    std::ofstream(root / "KELPDAY.DAT", std::ios::binary) << kNews + kBull;
    fs::create_directories(root / "DISP");
    fs::create_directories(root / "DATA");
  };
  op.run = [steps = std::move(steps)](const fs::path& root, const std::vector<std::string>& env) {
    return drive(root, env, steps(read_all(root / "KELPDAY.DAT")));
  };
  op.check_new = std::move(check_new);
  return op;
}

Operation manager_op(const std::string& name, const std::vector<Step>& steps,
                     std::function<void(const Tree&, const Tree&)> check_new) {
  return manager_op(
      name, [steps](const std::string&) { return steps; }, std::move(check_new));
}

// Today's date as KELPDAY.RUN holds it, in local time.
std::string today_iso() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char iso[16];
  std::strftime(iso, sizeof iso, "%Y-%m-%d", &local);
  return iso;
}

// The schedule a run rotates: NEWS on every run, both variants, and MENU,
// .BBS only (a DOS flag), two alternatives each; every alternative is
// prepared, so that a run after one cut short finds the next one too.
const std::string kRotations =
    record("NEWS", "NEWS", 1, 0, 0, 0, 2, 0) + record("MENU", "MENU", 1, 0, 0, 0xFFFF, 2, 1);
constexpr const char* kLastRun = "2026-12-31\r\n";

// A schedule run by either front end of the run sequence, over kRotations.
Operation rotations_run(const std::string& name) {
  Operation op;
  op.name = name;
  op.records_in_place = true;
  op.history_tells_changes = true;
  op.prepare = [](const fs::path& root) {
    std::ofstream(root / "KELPDAY.CFG", std::ios::binary) << config("DISP\\", "KDAT\\", 0xFFFF);
    std::ofstream(root / "KELPDAY.DAT", std::ios::binary) << kRotations;
    std::ofstream(root / "KELPDAY.RUN", std::ios::binary) << kLastRun;
    fs::create_directories(root / "DISP");
    fs::create_directories(root / "KDAT");
    for (const char* f : {"NEWS.C0", "NEWS.B0", "NEWS.C1", "NEWS.B1", "MENU.B0", "MENU.B1"}) {
      std::ofstream(root / "KDAT" / f, std::ios::binary) << "new " << f;
    }
    for (const char* f : {"NEWS.CLR", "NEWS.BBS", "MENU.BBS"}) {
      std::ofstream(root / "DISP" / f, std::ios::binary) << "old " << f;
    }
  };
  op.whole_between = [](const std::string& path, const std::string& bytes) {
    return path == "KELPDAY.RUN" && left_by_a_run(bytes, today_iso(), 2);
  };
  op.check_new = [](const Tree&, const Tree& is) {
    EXPECT_EQ(version(is, "DISP/NEWS.CLR"), "new NEWS.C0");
    EXPECT_EQ(version(is, "DISP/NEWS.BBS"), "new NEWS.B0");
    EXPECT_EQ(version(is, "DISP/MENU.BBS"), "new MENU.B1");
    EXPECT_EQ(version(is, "DISP/MENU.CLR"), "<absent>");
    EXPECT_EQ(version(is, "KELPDAY.DAT"), record("NEWS", "NEWS", 1, 0, 0, 0, 2, 1) +
                                              record("MENU", "MENU", 1, 0, 0, 0xFFFF, 2, 0));
    EXPECT_EQ(version(is, "KELPDAY.RUN"), ran_state(today_iso(), version(is, "KELPDAY.DAT")));
  };
  return op;
}

}  // namespace

Operation manager_add() {
  return manager_op("manager Add",
                    {{"da", " Enter Record Type"},
                     {keys::kEnter, "Move Online Record"},
                     {std::string("old") + keys::kTab + "old2" + keys::kTab + keys::kTab + "0131" +
                          keys::kCtrlEnter,
                      "Move Online Record", true}},
                    [](const Tree&, const Tree& is) {
                      EXPECT_EQ(version(is, "KELPDAY.DAT"),
                                kNews + kBull + record("OLD     ", "OLD2    ", 2, 1, 31, 1));
                    });
}

// NEWS moved to the 26th, the flag as DOS wrote it kept.
const std::string kNewsEdited = record("NEWS", "XMAS", 2, 12, 26, 0xFFFF);

// Edit and Delete are made again by the run after a kill: it finds record
// 000 old or new and leaves it new, and a change of a record is not one the
// history tells.
Operation again_after_a_kill(Operation op) {
  op.next_run_completes = true;
  op.writes_no_history = true;
  return op;
}

Operation manager_edit() {
  return again_after_a_kill(manager_op(
      "manager Edit",
      [](const std::string& data_file) {
        const bool edited = data_file.rfind(kNewsEdited, 0) == 0;
        return std::vector<Step>{
            // A failed read shows the picker with its names blank.
            {"de", "000  File:"},
            // The highlight starts on the second line.
            {std::string(keys::kUp) + keys::kEnter, edited ? "Moves on 12/26" : "Moves on 12/25"},
            {std::string(keys::kTab) + keys::kTab + keys::kTab + keys::kTab + "26" +
                 keys::kCtrlEnter,
             "Month to Move:", true},
            {keys::kEsc, "000  File: NEWS", true}};
      },
      [](const Tree&, const Tree& is) {
        EXPECT_EQ(version(is, "KELPDAY.DAT"), kNewsEdited + kBull);
      }));
}

std::string news_deleted() {
  std::string deleted = kNews;
  deleted.replace(0, 9, field("deleted", 9));
  deleted.replace(18, 2, u16(0));
  return deleted;
}

Operation manager_delete() {
  return again_after_a_kill(manager_op(
      "manager Delete",
      [](const std::string& data_file) {
        // A record that stands deleted is not picked again.
        if (data_file.rfind(news_deleted(), 0) == 0) {
          return std::vector<Step>{{"dd", "000  File: deleted"},
                                   {keys::kEsc, "000  File: deleted", true}};
        }
        return std::vector<Step>{
            {"dd", "000  File:"},
            {std::string(keys::kUp) + keys::kEnter, "Delete record 000 NEWS? (Y/N)"},
            {"y", "Delete record 000 NEWS? (Y/N)", true}};
      },
      [](const Tree&, const Tree& is) {
        EXPECT_EQ(version(is, "KELPDAY.DAT"), news_deleted() + kBull);
      }));
}

Operation manager_config_save() {
  return manager_op("manager Config",
                    {{"c", "Spitfire Display Path"},
                     // The form stays under the window that says where it was saved.
                     {std::string("d:\\new\r") + keys::kTab + "n\r", "Saved in KELPDAY.CFG"}},
                    [](const Tree&, const Tree& is) {
                      EXPECT_EQ(version(is, "KELPDAY.CFG"), config("d:\\new\\", "DATA\\", 0));
                    });
}

Operation manager_rotate() {
  Operation op = rotations_run("manager Rotate");
  op.reports_on_screen = true;
  op.from_first_key = true;
  op.run = [](const fs::path& root, const std::vector<std::string>& env) {
    return drive(root, env, {{"fr", "[ Rotate ]"}, {keys::kEsc, "[ Rotate ]", true}});
  };
  return op;
}

Operation rotate_by_run() {
  Operation op = rotations_run("kelpday --run of Rotate's schedule");
  op.run = [](const fs::path& root, const std::vector<std::string>& env) {
    return run_in(root, env, {KELPDAY_PATH, "--run"});
  };
  return op;
}

}  // namespace kelpday::testing
