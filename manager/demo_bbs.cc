#include "manager/demo_bbs.h"

#include <sys/stat.h>

#include <string_view>

#include "common/config.h"
#include "common/record.h"
#include "platform/file.h"

namespace kelpday {
namespace {

IoResult<> write_text(const std::string& name, std::string_view text) {
  File f;
  if (!f.open(name, "wb")) return f.failure();
  std::string dos;  // DOS line ends
  for (char c : text) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  if (f.write(dos.data(), dos.size()) != dos.size() || !f.close()) return f.failure();
  return {};
}

// A screen of a display file: the .CLR variant carries ANSI colours, as
// Spitfire's colour screens do.
std::string screen_text(std::string_view title, std::string_view body, bool colour) {
  const std::string rule(60, '-');
  std::string s = colour ? "\x1b[1;33m" : "";
  s += rule + "\n  " + std::string(title) + "\n" + rule + "\n";
  if (colour) s += "\x1b[0;37m";
  s += std::string(body) + "\n";
  if (colour) s += "\x1b[0m";
  return s;
}

IoResult<> write_pair(const std::string& dir, const std::string& base, const std::string& clr_ext,
                      const std::string& bbs_ext, std::string_view title, std::string_view body) {
  if (IoResult<> r = write_text(dir + base + clr_ext, screen_text(title, body, true)); !r) return r;
  return write_text(dir + base + bbs_ext, screen_text(title, body, false));
}

ScheduleRecord record(std::uint16_t kind, std::string_view display, std::string_view source) {
  ScheduleRecord r;
  r.kind = kind;
  set_name_text(r.display_name, display);
  set_name_text(r.source_name, source);
  return r;
}

// count has to match the numbered alternatives laid out: the 3 of WELCOME goes with .C0 to .C2 and
// .B0 to .B2.
ScheduleRecord rotation(std::string_view display, std::string_view source, std::uint16_t mode,
                        std::uint16_t arg, std::uint16_t count) {
  ScheduleRecord r = record(1, display, source);
  r.rotation_mode = mode;
  r.rotation_arg = arg;
  r.file_count = count;
  return r;
}

// last_run_or_month holds the month in these kinds; rotation leaves it as record() made it.
ScheduleRecord dated(std::uint16_t kind, std::string_view display, std::string_view source,
                     std::uint16_t month, std::uint16_t day, std::uint16_t bbs_only) {
  ScheduleRecord r = record(kind, display, source);
  r.last_run_or_month = month;
  r.day = day;
  r.bbs_only = bbs_only;
  return r;
}

}  // namespace

IoResult<> lay_out_demo_bbs() {
  const std::string disp = "DISPLAY/", data = "DATA/";
  ::mkdir("DISPLAY", 0777);
  ::mkdir("DATA", 0777);

  // Prepared files: numbered alternatives for the rotations, pairs for the
  // move and the copy.
  static const char* const kWelcome[] = {"Welcome aboard, caller!", "Good to see you again.",
                                         "Welcome to the Kelp Bed BBS."};
  IoResult<> ok;
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    if (ok)
      ok =
          write_pair(data, "WELCOME", ".C" + n, ".B" + n, "Welcome, alternative " + n, kWelcome[i]);
  }
  for (int i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i);
    if (ok)
      ok = write_pair(data, "BULL", ".C" + n, ".B" + n, "Monday bulletin " + n,
                      "The sysop's notes for the week.");
  }
  for (int i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i);
    if (ok)
      ok = write_pair(data, "LOGON", ".C" + n, ".B" + n, "Logon screen " + n,
                      "Please enter your name.");
  }
  if (ok)
    ok = write_pair(data, "XMAS", ".CLR", ".BBS", "Season's greetings",
                    "The BBS wishes every caller a merry Christmas.");
  if (ok)
    ok = write_pair(data, "NEWS", ".CLR", ".BBS", "News for the new year",
                    "New file areas are open.");
  // Display files as the BBS shows them now.
  if (ok) ok = write_pair(disp, "WELCOME", ".CLR", ".BBS", "Welcome", kWelcome[0]);
  if (ok) ok = write_pair(disp, "NEWS", ".CLR", ".BBS", "News", "Nothing new yet.");
  if (ok)
    ok = write_pair(disp, "SUMMER", ".CLR", ".BBS", "Summer contest",
                    "Upload your best summer picture.");
  if (!ok) return ok;

  ConfigRecord c;
  set_path_text(c.display_path, kDemoDisplayPath);
  set_path_text(c.data_path, kDemoDataPath);
  c.log_on = 1;
  config = c;
  if (IoResult<> written = config_write(); !written) return written;

  if (IoResult<> made = data_file_create_empty(); !made) return made;
  if (!data_file_open_update()) return data_file.failure();
  ScheduleRecord gone = record(0, "deleted", "OLDNEWS");
  const ScheduleRecord records[] = {
      rotation("WELCOME", "WELCOME", 3, 0, 3), rotation("BULLETIN", "BULL", 2, 1, 2),
      rotation("LOGON", "LOGON", 1, 7, 2),     dated(2, "XMAS", "XMAS", 12, 24, 0),
      dated(3, "NEWS", "NEWS", 1, 1, 0),       gone,
      dated(4, "SUMMER", "", 9, 1, 1),
  };
  std::uint64_t index = 0;
  for (const ScheduleRecord& r : records) {
    current_record = r;
    if (record_write(index++) != 0) return data_file.failure();
  }
  if (!data_file.close()) return data_file.failure();
  return {};
}

}  // namespace kelpday
