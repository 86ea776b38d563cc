#include "manager/record_forms.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "common/base_name.h"
#include "common/error.h"
#include "common/record.h"
#include "kit/cp437.h"
#include "kit/error_popup.h"
#include "kit/field.h"
#include "kit/form.h"
#include "kit/help.h"
#include "kit/popup_place.h"
#include "kit/window.h"
#include "steps/calendar.h"

namespace kelpday {

std::uint16_t form_cancelled = 0;

namespace {

using kit::Conversion;

// The templates as they look on the screen; the box characters are turned
// into their CP437 bytes when a form is drawn.
constexpr std::string_view kNamesTop =
    "                ┌──────────┐                ┌──────────┐             ┌───┐\n"
    " Spitfire Name: │          │  KELPDAY Name: │          │  .BBS Only: │   │\n"
    "                └──────────┘                └──────────┘             └───┘\n";

constexpr std::string_view kRotateBottom =
    "                ┌───┐                        ┌────┐                ┌─────┐\n"
    " Rotation Type: │   │         Rotation Data: │    │        Amount: │     │\n"
    "                └───┘                        └────┘                └─────┘";

constexpr std::string_view kDateTop = "                ┌────┐                       ┌────┐\n";
constexpr std::string_view kDateLabels = " Month to Move: │    │          Day to Move: │    │";
constexpr std::string_view kDateBottom = "\n                └────┘                       └────┘";

constexpr std::string_view kDeleteTop =
    "                ┌──────────┐                                         ┌───┐\n"
    " Spitfire Name: │          │                              .BBS Only: │   │\n"
    "                └──────────┘                                         └───┘\n";

// The record field a form field feeds.
enum class Target { kDisplayName, kSourceName, kBbsOnly, kMode, kArg, kCount, kMonth, kDay };

struct FieldLayout {
  int row;
  int col;
  const char* mask;
  Conversion add_conversion;
  Conversion edit_conversion;
  Target target;
};

constexpr FieldLayout kSpitfireName{
    1, 18, "FFFFFFFF", Conversion::kUpper, Conversion::kUpper, Target::kDisplayName};
constexpr FieldLayout kKelpdayName{
    1, 46, "FFFFFFFF", Conversion::kUpper, Conversion::kUpper, Target::kSourceName};
constexpr FieldLayout kBbsOnly{
    1, 71, "Y", Conversion::kUpper, Conversion::kUpper, Target::kBbsOnly};
constexpr FieldLayout kMonth{
    4, 18, "##", Conversion::kNumeric, Conversion::kNumeric, Target::kMonth};
constexpr FieldLayout kDay{4, 47, "##", Conversion::kNumeric, Conversion::kNumeric, Target::kDay};

struct FormLayout {
  int help;
  std::vector<FieldLayout> fields;
};

const FormLayout& form_layout(std::uint16_t kind) {
  static const FormLayout kRotate{
      12,
      {kSpitfireName,
       kKelpdayName,
       kBbsOnly,
       {4, 18, "#", Conversion::kNumeric, Conversion::kNumeric, Target::kMode},
       {4, 47, "##", Conversion::kNumeric, Conversion::kNumeric, Target::kArg},
       {4, 69, "###", Conversion::kNumeric, Conversion::kNumeric, Target::kCount}}};
  static const FormLayout kMove{13, {kSpitfireName, kKelpdayName, kBbsOnly, kMonth, kDay}};
  static const FormLayout kCopy{14, {kSpitfireName, kKelpdayName, kBbsOnly, kMonth, kDay}};
  // The dates of a new delete-offline record are taken as typed: two digits.
  static const FormLayout kDelete{
      15,
      {kSpitfireName,
       kBbsOnly,
       {4, 18, "##", Conversion::kNone, Conversion::kNumeric, Target::kMonth},
       {4, 47, "##", Conversion::kNone, Conversion::kNumeric, Target::kDay}}};
  switch (kind) {
    case 1:
      return kRotate;
    case 2:
      return kMove;
    case 3:
      return kCopy;
    default:
      return kDelete;
  }
}

std::uint16_t& number_field(ScheduleRecord& r, Target t) {
  switch (t) {
    case Target::kMode:
      return r.rotation_mode;
    case Target::kArg:
      return r.rotation_arg;
    case Target::kCount:
      return r.file_count;
    case Target::kMonth:
      return r.last_run_or_month;
    case Target::kDay:
      return r.day;
    default:
      return r.bbs_only;
  }
}

bool is_name(Target t) { return t == Target::kDisplayName || t == Target::kSourceName; }

// Why a name field's text cannot name a file, with the field's label, and
// the position (from 0) to put the cursor on; nullopt when it can.
struct NameProblem {
  std::string message;
  int position;
};
std::optional<NameProblem> name_problem(Target t, const std::string& text) {
  std::string name = text;
  name.erase(name.find_last_not_of(' ') + 1);  // trailing blanks are padding
  const std::optional<std::string> reason = unsafe_base_name_reason(name);
  if (!reason) return std::nullopt;
  int position = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (!is_safe_base_name(name.substr(i, 1))) {
      position = static_cast<int>(i);
      break;
    }
  }
  const char* label = t == Target::kDisplayName ? "Spitfire Name" : "KELPDAY Name";
  return NameProblem{std::string(label) + ": " + *reason, position};
}

NameField& name_field(ScheduleRecord& r, Target t) {
  return t == Target::kDisplayName ? r.display_name : r.source_name;
}

// A number as the DOS program formatted its 16-bit fields: "%d".
std::string number_text(std::uint16_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", static_cast<int>(static_cast<std::int16_t>(v)));
  return buf;
}

// Decimal digits after leading blanks, up to the first other character;
// nothing when there is no digit.
std::optional<std::uint16_t> parse_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
  unsigned value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = (value * 10 + static_cast<unsigned>(text[i] - '0')) & 0xFFFFu;
  }
  return static_cast<std::uint16_t>(value);
}

// The text a field starts with in edit mode.
std::string start_text(const FieldLayout& f, ScheduleRecord r) {
  if (is_name(f.target)) return name_text(name_field(r, f.target));
  if (f.target == Target::kBbsOnly) return r.bbs_only != 0 ? "Y" : "N";
  return number_text(number_field(r, f.target));
}

// Puts a completed form's texts into current_record.
void store_texts(std::uint16_t kind, FormMode mode, const std::vector<FieldLayout>& fields,
                 const std::vector<std::string>& texts, const std::vector<std::string>& starts) {
  ScheduleRecord& r = current_record;
  const bool edit = mode == FormMode::kEdit;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldLayout& f = fields[i];
    const std::string& text = texts[i];
    if (is_name(f.target)) {
      set_name_text(name_field(r, f.target), edit ? edited_name(text) : text);
    } else if (f.target == Target::kBbsOnly) {
      // An untouched field keeps the stored value, whatever nonzero it is.
      if (edit && text == starts[i]) continue;
      if (kind == 4 && edit) {
        r.bbs_only = text == "Y" ? 1 : 0;
      } else {
        r.bbs_only = text == "N" ? 0 : 1;
      }
    } else {
      std::optional<std::uint16_t> v = parse_number(text);
      if (!v) continue;
      // A value wider than its field is shown cut; the field left at what it
      // showed keeps the stored value instead of the cut one.
      if (edit && parse_number(kit::fit_width(starts[i], std::string_view(f.mask).size())) == v) {
        continue;
      }
      number_field(r, f.target) = *v;
    }
  }
  if (kind == 1 && !edit) r.next_index = 0;
}

// The field of a layout that feeds a target; the layout's size when none.
std::size_t field_of(const std::vector<FieldLayout>& fields, Target t) {
  std::size_t i = 0;
  while (i < fields.size() && fields[i].target != t) ++i;
  return i;
}

// What the schedule could never act on: a month outside 1-12, a day its
// month never has (29 February is allowed), a weekday above 6 for a weekday
// rotation. `other` is the partner's value: the day's month, the rotation
// data's type. The message names the allowed range; empty when all is well.
std::string impossible_value(Target target, std::uint16_t value, std::uint16_t other) {
  switch (target) {
    case Target::kMonth:
      return value < 1 || value > 12 ? "Month must be 1 to 12" : "";
    case Target::kDay: {
      const bool month_known = other >= 1 && other <= 12;
      const int days = month_known ? days_in_month(2000, other) : 31;
      if (value >= 1 && value <= days) return {};
      return "Day must be 1 to " + std::to_string(days) +
             (days == 31 ? std::string() : " in month " + std::to_string(other));
    }
    case Target::kArg:
      return other == 2 && value > 6 ? "Weekday must be 0 (Sunday) to 6 (Saturday)" : "";
    default:
      return {};
  }
}

// The field a checked field is paired with: a month and its day, the
// rotation data and its type.
Target partner(Target t) {
  switch (t) {
    case Target::kMonth:
      return Target::kDay;
    case Target::kDay:
      return Target::kMonth;
    default:
      return Target::kMode;
  }
}

// A field that keeps the form from being completed: which, where to put
// the cursor in it, and why.
struct FieldProblem {
  std::size_t field;
  int position;
  std::string message;
};

// The check of the whole form on completion, field by field in form order;
// the first field that fails, or nullopt. A name must name a file. A month,
// a day and a weekday of rotation data must be one that comes, checked
// against its partner, when the sysop changed the field or its partner
// (a blank counts as 0); an untouched pair is left as it is stored. A
// blank field stands for the value it leaves in the record.
std::optional<FieldProblem> first_problem(const std::vector<FieldLayout>& fields,
                                          const std::vector<std::string>& texts,
                                          const std::vector<std::string>& starts,
                                          ScheduleRecord record) {
  const auto changed = [&](std::size_t k) {
    return parse_number(texts[k]).value_or(0) != parse_number(starts[k]).value_or(0);
  };
  const auto value = [&](std::size_t k) {
    return parse_number(texts[k]).value_or(number_field(record, fields[k].target));
  };
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Target t = fields[i].target;
    if (is_name(t)) {
      if (std::optional<NameProblem> p = name_problem(t, texts[i])) {
        return FieldProblem{i, p->position, p->message};
      }
      continue;
    }
    if (t != Target::kMonth && t != Target::kDay && t != Target::kArg) continue;
    const std::size_t j = field_of(fields, partner(t));
    if (j == fields.size() || (!changed(i) && !changed(j))) continue;
    std::string message = impossible_value(t, value(i), value(j));
    if (!message.empty()) return FieldProblem{i, 0, std::move(message)};
  }
  return std::nullopt;
}

void run_form(std::uint16_t kind, FormMode mode) {
  const FormLayout& layout = form_layout(kind);
  kit::help_push();
  kit::help_set_category(layout.help);

  if (kit::window_open(16, 0, 24, 79, 2, 0x74, 0x74) == 0) error_exit(3);
  // Pop-ups about a field open above the form, never on a field's frame.
  const kit::PopupsClearOfWindow clear;

  const bool edit = mode == FormMode::kEdit;
  std::vector<std::string> starts(layout.fields.size());
  if (edit) {
    for (std::size_t i = 0; i < layout.fields.size(); ++i) {
      starts[i] = kit::fit_width(start_text(layout.fields[i], current_record),
                                 std::string_view(layout.fields[i].mask).size());
    }
  }
  std::vector<std::string> texts = starts;

  kit::window_puts(record_form_template(kind));

  kit::Form form(0x0e, 0x1e);
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    const FieldLayout& f = layout.fields[i];
    form.define({.row = f.row,
                 .col = f.col,
                 .buffer = &texts[i],
                 .mask = f.mask,
                 .conversion = edit ? f.edit_conversion : f.add_conversion,
                 .keep_contents = edit,
                 .help = layout.help});
  }
  // Fields may be filled in any order; completing checks them all, and the
  // first that fails is said and gets the cursor.
  int result = 0;
  std::size_t first = 0;
  int position = -1;
  for (;;) {
    result = form.run(first, position);
    if (result != 0) break;
    const std::optional<FieldProblem> problem =
        first_problem(layout.fields, texts, starts, current_record);
    if (!problem) break;
    kit::error_popup(problem->message);
    first = problem->field;
    position = problem->position;
  }
  if (result == 0) store_texts(kind, mode, layout.fields, texts, starts);
  kit::window_close();
  form_cancelled = result == 0 ? 0 : 1;
  kit::help_pop();
}

}  // namespace

std::string edited_name(std::string_view text) {
  std::string s(text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string record_form_template(std::uint16_t kind) {
  std::string utf8;
  switch (kind) {
    case 1:
      utf8 = std::string(kNamesTop) + std::string(kRotateBottom);
      break;
    case 2:
    case 3:
      utf8 = std::string(kNamesTop) + std::string(kDateTop) + std::string(kDateLabels) +
             (kind == 2 ? "       Move Online Record" : "       Copy Online Record") +
             std::string(kDateBottom);
      break;
    case 4:
      utf8 = std::string(kDeleteTop) + std::string(kDateTop) + std::string(kDateLabels) +
             "    Delete Offline Record" + std::string(kDateBottom);
      break;
    default:
      return {};
  }
  return kit::utf8_to_cp437(utf8);
}

bool run_record_form(std::uint16_t kind, FormMode mode) {
  if (kind < 1 || kind > 4) return false;
  run_form(kind, mode);
  return true;
}

void rotate_form_add() { run_form(1, FormMode::kAdd); }
void rotate_form_edit() { run_form(1, FormMode::kEdit); }
void move_form_add() { run_form(2, FormMode::kAdd); }
void move_form_edit() { run_form(2, FormMode::kEdit); }
void copy_form_add() { run_form(3, FormMode::kAdd); }
void copy_form_edit() { run_form(3, FormMode::kEdit); }
void delete_form_add() { run_form(4, FormMode::kAdd); }
void delete_form_edit() { run_form(4, FormMode::kEdit); }

}  // namespace kelpday
