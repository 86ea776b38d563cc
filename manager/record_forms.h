// The record forms: the data-entry screens in which the sysop types a
// schedule record, one per kind (Rotate, Move Online, Copy Online, Delete
// Offline), each in add mode (fields start blank) and edit mode (fields start
// with the record's values).
//
// A form works on current_record only: edit mode takes the starting values
// from it, and a completed form writes the entered values back into it. It
// never touches the data file and never changes `kind`. The outcome is left
// in form_cancelled, which the caller reads right after the form returns:
//
//   record_read(i);
//   run_record_form(current_record.kind, FormMode::kEdit);
//   if (!form_cancelled) record_write(i);
//
// The fields can be filled in any order: beyond its mask no field is
// checked when the cursor leaves it. Completing the form (Ctrl-Enter, or
// Enter in the last field) checks every field in form order; the first that
// fails is said in an error popup and gets the cursor, and the form runs on.
// A name field (Spitfire Name, KELPDAY Name) must hold a DOS base name: not
// blank, without `/`, `\`, `:`, `.` or a control character. A month must be
// 1 to 12, a day one that its month has (29 February counts), a weekday of
// rotation type 2 0 to 6; a date or rotation pair that the sysop left as it
// was stored is not checked.
//
// The form window takes screen rows 16-24; help categories 12 (Rotate), 13
// (Move Online), 14 (Copy Online) and 15 (Delete Offline).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelpday {

// 1 after a form was abandoned (Esc), 0 after it was completed.
extern std::uint16_t form_cancelled;

enum class FormMode { kAdd, kEdit };

void rotate_form_add();
void rotate_form_edit();
void move_form_add();
void move_form_edit();
void copy_form_add();
void copy_form_edit();
void delete_form_add();
void delete_form_edit();

// Runs the form of a record kind (1 to 4) in a mode. false, with nothing
// shown and form_cancelled untouched, for a kind that has no form.
bool run_record_form(std::uint16_t kind, FormMode mode);

// A name as edit mode stores it: trailing blanks removed, a-z raised.
std::string edited_name(std::string_view text);

// The screen template of a kind's form (1 to 4) as CP437 text: six lines
// separated by line feeds. Empty for other kinds.
std::string record_form_template(std::uint16_t kind);

}  // namespace kelpday
