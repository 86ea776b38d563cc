// The configuration screen: the form on which the sysop sets the Spitfire
// display directory, KELPDAY's data directory and the log switch.
//
// edit_config is the Config command: it starts from the configuration file
// and Esc leaves everything as it was. first_start_config is the form of a
// first start: blank fields, Esc switched off. Both store the completed
// form in config (paths through normalize_path, in the case they were
// typed) and write KELPDAY.CFG. A path field takes \ and / between
// directories; a blank one or one that is the host's root directory is
// refused, the cursor kept in the field; a stored directory that
// is not there is noted in a window that says the configuration was saved
// (the setting is kept: the directory may be made, or its drive mapped,
// later).
#pragma once

#include <string>
#include <string_view>

namespace kelpday {

// The nine lines written into the window, in CP437, '\n' between them.
extern const std::string kConfigTemplate;

// Said in the error popup when a path does not fit its field of the
// configuration file.
extern const char* const kPathTooLong;
// Said when KELPDAY.CFG cannot be written.
extern const char* const kConfigWriteFailed;
// Said when the stored display or data directory is not there: one line
// each, in one window under kConfigNotesTitle, after kConfigSaved (or
// kConfigKept when KELPDAY.CFG could not be written).
extern const char* const kDisplayDirMissing;
extern const char* const kDataDirMissing;
extern const char* const kConfigNotesTitle;
extern const char* const kConfigSaved;
extern const char* const kConfigKept;

// Whether a stored path (a DOS path, a drive letter mapped) names an
// existing directory.
bool directory_exists(const std::string& path);
// Shown when Config finds KELPDAY.CFG unreadable.
extern const char* const kConfigReadFailed;

// Said when a path field is blank (it would be stored as "\\", the root)
// or names the root directory of the host: a run would replace and delete
// files there.
extern const char* const kPathBlank;
extern const char* const kPathIsRoot;

// Why the text of a path field cannot be stored (blank, more than 60
// characters once normalized, the root directory); nullptr when it can.
const char* path_problem(const std::string& text);
// The field check: when the text cannot be stored, says why in the error
// popup and gives the 1-based position to put the cursor on, else 0.
int path_field_check(const std::string& text);

void edit_config();
void first_start_config();

}  // namespace kelpday
