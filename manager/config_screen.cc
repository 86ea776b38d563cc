#include "manager/config_screen.h"

#include <sys/stat.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/config.h"
#include "common/dos_readable_path.h"
#include "common/error.h"
#include "kit/error_popup.h"
#include "kit/field.h"
#include "kit/form.h"
#include "kit/help.h"
#include "kit/input.h"
#include "kit/message_window.h"
#include "kit/popup_place.h"
#include "kit/status.h"
#include "kit/window.h"
#include "manager/schedule_change.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/stale_replacements.h"

namespace kelpday {
namespace {

constexpr int kHelpCategory = 7;
constexpr std::size_t kPathWidth = 61;
constexpr std::uint8_t kRestAttr = 0x0e;
constexpr std::uint8_t kEditAttr = 0x1e;

// CP437 single-line box characters.
constexpr char kTL = '\xda', kH = '\xc4', kTR = '\xbf', kV = '\xb3', kBL = '\xc0', kBR = '\xd9';

std::string box_top(std::string_view title, std::size_t width) {
  std::string s = std::string(1, kTL) + kH + " " + std::string(title) + " ";
  s += std::string(width - 1 - s.size(), kH);
  return s + kTR;
}

std::string make_template() {
  constexpr std::size_t kBox = 65;
  const std::string middle = std::string(1, kV) + std::string(kBox - 2, ' ') + kV;
  const std::string bottom = std::string(1, kBL) + std::string(kBox - 2, kH) + kBR;
  std::string t;
  t += box_top("Spitfire Display Path", kBox) + "\n" + middle + "\n" + bottom + "\n";
  t += box_top("KELPDAY Data Path", kBox) + "\n" + middle + "\n" + bottom + "\n";
  t += std::string(15, ' ') + kTL + std::string(3, kH) + kTR + "\n";
  t += std::string("  Log File On: ") + kV + "   " + kV + "\n";
  t += std::string(15, ' ') + kBL + std::string(3, kH) + kBR;
  return t;
}

std::string normalized(std::string text) {
  normalize_path(text);
  return text;
}

struct ConfigBuffers {
  std::string display;
  std::string data;
  std::string log;
};

// Opens the window and writes the template; a window that cannot be opened
// ends the program.
void open_config_window(bool shadow) {
  if (kit::window_open(13, 5, 24, 73, 2, 0x74, 0x74) == 0) error_exit(3);
  if (shadow) kit::window_shadow(0x70);
  kit::window_puts(kConfigTemplate);
}

// Runs the form until it is abandoned (kEscape) or completed with both
// paths storable (0). A path that cannot be stored is refused as its field
// is left; one the sysop never entered (Ctrl-Enter from another field) is
// refused here, and the form runs again with the texts as they stand.
// Paths keep the case they are typed in: Linux names are exact.
int run_config_form(ConfigBuffers& b, bool keep_contents) {
  while (true) {
    kit::Form form(kRestAttr, kEditAttr);
    const std::string path_mask(kPathWidth, 'P');
    form.define({.row = 1,
                 .col = 2,
                 .buffer = &b.display,
                 .mask = path_mask,
                 .conversion = kit::Conversion::kNone,
                 .keep_contents = keep_contents,
                 .check = path_field_check});
    form.define({.row = 4,
                 .col = 2,
                 .buffer = &b.data,
                 .mask = path_mask,
                 .conversion = kit::Conversion::kNone,
                 .keep_contents = keep_contents,
                 .check = path_field_check});
    form.define({.row = 7,
                 .col = 17,
                 .buffer = &b.log,
                 .mask = "Y",
                 .conversion = kit::Conversion::kUpper,
                 .keep_contents = keep_contents,
                 .check = nullptr});
    const int r = form.run();
    if (r != 0) return r;
    const char* problem = path_problem(b.display);
    if (problem == nullptr) problem = path_problem(b.data);
    if (problem == nullptr) return 0;
    kit::error_popup(problem);
    keep_contents = true;
  }
}

void store(const ConfigBuffers& b) {
  set_path_text(config.display_path, normalized(b.display));
  set_path_text(config.data_path, normalized(b.data));
  config.log_on = b.log == "Y" ? 1 : 0;
  error_set_log_switch(config.log_on);
}

// A configuration that did not reach the disk is said so: the values hold
// only until the program ends (and a first start asks again). true when
// KELPDAY.CFG was written.
bool write_config_file() {
  const ScheduleChange change(ScheduleChange::Scope::lock_only);
  if (!change.ok()) return false;
  // What a killed save left beside KELPDAY.CFG.
  (void)remove_stale_replacements(".");
  if (config_write()) return true;
  kit::error_popup(kConfigWriteFailed);
  return false;
}

// A directory that is not there is said, all of them in one window that
// first says whether the configuration was saved: a note, not a refusal,
// as the schedule cannot reach its files until the directory is there.
void note_missing_directories(bool saved) {
  std::vector<std::string> lines;
  if (!directory_exists(path_text(config.display_path))) lines.push_back(kDisplayDirMissing);
  if (!directory_exists(path_text(config.data_path))) lines.push_back(kDataDirMissing);
  if (lines.empty()) return;
  lines.insert(lines.begin(), saved ? kConfigSaved : kConfigKept);
  kit::show_message(kConfigNotesTitle, lines);
}

// KELPDAY.CFG may be shared with DOS copies of the schedule: a path they
// cannot read is said, one popup each (the port takes it all the same).
void warn_paths_dos_cannot_read() {
  const std::pair<const char*, std::string> paths[] = {
      {"Spitfire Display Path", path_text(config.display_path)},
      {"KELPDAY Data Path", path_text(config.data_path)}};
  for (const auto& [field, path] : paths) {
    if (const std::optional<std::string> reason = dos_unreadable_reason(path)) {
      kit::error_popup(std::string(field) + ": DOS copies cannot use it, " + *reason);
    }
  }
}

}  // namespace

const std::string kConfigTemplate = make_template();
const char* const kPathTooLong = "Path too long: at most 60 characters";
const char* const kPathBlank = "A directory is needed: a blank path is the root";
const char* const kPathIsRoot = "The root directory cannot hold these files";
const char* const kConfigWriteFailed = "Error writing KELPDAY.CFG";
const char* const kDisplayDirMissing = "Spitfire Display Path: no such directory";
const char* const kDataDirMissing = "KELPDAY Data Path: no such directory";
const char* const kConfigNotesTitle = "[ Configuration ]";
const char* const kConfigSaved = "Saved in KELPDAY.CFG. Make the directories before the next run:";
const char* const kConfigKept = "Kept until the program ends. Make the directories before a run:";

bool directory_exists(const std::string& path) {
  const ResolvedPath where = resolve_dos_path(path);
  struct stat st {};
  return where.ok && where.exists && ::stat(where.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
const char* const kConfigReadFailed = "Error reading KELPDAY.CFG";

const char* path_problem(const std::string& text) {
  if (text.find_first_not_of(" \t") == std::string::npos) return kPathBlank;
  const std::string path = normalized(text);
  if (path.size() > kConfigPathMax) return kPathTooLong;
  if (resolves_to_host_root(path)) return kPathIsRoot;
  return nullptr;
}

int path_field_check(const std::string& text) {
  const char* problem = path_problem(text);
  if (problem == nullptr) return 0;
  kit::error_popup(problem);
  if (problem != kPathTooLong) return 1;
  // The cursor goes to the first character that does not fit: the 61st of
  // a path that ends with its separator, else the 60th, as the separator
  // still has to be added.
  std::string trimmed = text;
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
    trimmed.pop_back();
  const bool ends_with_separator =
      !trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '/');
  return static_cast<int>(ends_with_separator ? kConfigPathMax + 1 : kConfigPathMax);
}

void edit_config() {
  // A file that cannot be read is said so: the screen would show values
  // that are not the stored ones, and saving them would replace the file.
  if (!config_read()) {
    kit::error_popup(kConfigReadFailed);
    return;
  }
  kit::help_push();
  kit::help_set_category(kHelpCategory);
  ConfigBuffers b{path_text(config.display_path), path_text(config.data_path),
                  config.log_on != 0 ? "Y" : "N"};
  open_config_window(true);
  const kit::PopupsClearOfWindow clear;
  const int r = run_config_form(b, true);
  if (r == 0) {
    store(b);
    note_missing_directories(write_config_file());
    warn_paths_dos_cannot_read();
  }
  kit::help_pop();
  kit::window_close();
}

void first_start_config() {
  kit::help_push();
  kit::help_set_category(kHelpCategory);
  open_config_window(false);
  const kit::PopupsClearOfWindow clear;
  kit::set_esc_enabled(false);
  ConfigBuffers b;
  int r;
  do {
    r = run_config_form(b, false);
  } while (r == kit::kEscape);
  kit::set_esc_enabled(true);
  if (r == 0) store(b);
  kit::help_pop();
  if (r == 0) {
    note_missing_directories(write_config_file());
    warn_paths_dos_cannot_read();
  }
  kit::window_close();
}

}  // namespace kelpday
