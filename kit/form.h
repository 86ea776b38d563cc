// Data-entry forms: fields with masks in the current window, edited until
// the form is completed or abandoned.
//
//   Form form(0x0e, 0x1e);                       // at rest, being edited
//   form.define({.row = 1, .col = 18, .buffer = &name, .mask = "FFFFFFFF",
//                .conversion = Conversion::kUpper, .keep_contents = edit,
//                .help = 12});
//   ...
//   int r = form.run();   // 0 accepted: buffers hold the texts; 1 Esc: untouched
//   r = form.run(3, 0);   // again, the cursor on field 3, position 0
//
// Start rules: a field without keep_contents starts blank and the cursor
// enters it at its first position; a field with keep_contents shows its
// buffer (cut or padded to the mask's width), the cursor enters it after the
// last non-blank character (on the last position at most), and when the
// first key there is a character or a key the form has no use for, the
// field is blanked first. Numeric fields are right-aligned when defined,
// when left and on completion.
//
// Keys: Enter next field (completes in the last; a numeric field first
// drops the text from the cursor on, unless the cursor is on its first
// position); Ctrl-Enter completes from any field; Tab / Shift-Tab next and
// previous with wrap-around; Up/Down the nearest field on a row above or
// below; Ctrl-Home / Ctrl-End first and last field; Left, Right, Home, End,
// Backspace, Del, Ins (insert or overwrite) edit; Esc abandons when the Esc
// switch is on. A character typed into a field's last position moves on to
// the next field (in the form's last field the cursor stays, and goes back to
// the first position of a numeric one). A field is left only when it passes
// the check (check_text, then its check action); otherwise the cursor goes
// to the first failing position.
//
// A form may be run again after it was completed (when its owner finds a
// field that fails a check of the whole form): the fields keep their texts,
// and the cursor starts where the owner says.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/field.h"

namespace kelpday::kit {

// A check action: 0 when the text may leave the field, else the 1-based
// position to put the cursor on.
using FieldCheck = std::function<int(const std::string& text)>;

struct FieldDef {
  int row = 0;  // in the current window's interior
  int col = 0;
  std::string* buffer = nullptr;  // the text; its width is the mask's
  std::string mask{};
  Conversion conversion = Conversion::kNone;
  bool keep_contents = false;
  FieldCheck check{};
  int help = 0;  // current while the field is edited; 0 none
};

class Form {
 public:
  Form(std::uint8_t rest_attr, std::uint8_t edit_attr);

  // Adds a field and shows it in the current window: kOk, or kBadCoords for
  // an empty mask, no buffer or a field outside the window.
  int define(const FieldDef& def);
  // 0 completed, kEscape abandoned, kNoFields / kNoActive when it cannot run.
  // The cursor starts in field `first` (the first field when out of range);
  // at `position` in it (from 0) when given, else where the start rules put
  // it. A first character typed there blanks a field that keeps its
  // contents, as the start rules say.
  int run(std::size_t first = 0, int position = -1);

  // The texts as shown, for tests.
  std::string text(std::size_t field) const;
  std::size_t size() const { return fields_.size(); }

 private:
  struct Field {
    FieldDef def;
    std::string text{};
    std::string start{};  // the text when defined, for Esc
  };
  bool leave(std::size_t i, int& pos);
  void draw(std::size_t i, bool editing);
  std::size_t nearest(std::size_t i, int dir) const;

  std::uint8_t rest_attr_;
  std::uint8_t edit_attr_;
  int window_ = 0;
  std::vector<Field> fields_{};
};

}  // namespace kelpday::kit
