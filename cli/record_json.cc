#include "cli/record_json.h"

#include <algorithm>
#include <set>

#include "cli/mode_support.h"
#include "common/base_name.h"
#include "engine/day_stamp.h"
#include "platform/hex_digits.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::uint16_t kRotate = 1;

// The position is the stored number: "move" is kind 2 and "days" is mode 1. Reordering an entry
// would change the meaning of existing records and of exported text.
constexpr std::array<const char*, 5> kKindNames = {"deleted", "rotate", "move", "copy", "delete"};
constexpr std::array<const char*, 3> kModeNames = {"each-run", "days", "weekday"};

bool is_dated(std::uint16_t kind) { return kind >= 2 && kind <= 4; }
bool is_known(std::uint16_t kind) { return kind < kKindNames.size(); }

// The names of last_run_or_month: the one a record of `kind` takes, and the
// other one, which it does not.
const char* month_field(std::uint16_t kind) { return is_dated(kind) ? "month" : "stamp"; }
// is_field accepts both "month" and "stamp", so record_from_json needs this name to refuse the
// wrong one, which would otherwise be ignored without a word.
const char* foreign_month_field(std::uint16_t kind) { return is_dated(kind) ? "stamp" : "month"; }

// Pairs a JSON name with a pointer to the member, so that one list serves reading and writing
// alike.
struct NumberField {
  const char* name;
  std::uint16_t ScheduleRecord::*member;
};

// The number fields beside kind and bbs_only, in file order, named as a
// record of `kind` names them.
std::array<NumberField, 6> number_fields(std::uint16_t kind) {
  return {{{"mode", &ScheduleRecord::rotation_mode},
           {"arg", &ScheduleRecord::rotation_arg},
           {month_field(kind), &ScheduleRecord::last_run_or_month},
           {"day", &ScheduleRecord::day},
           {"count", &ScheduleRecord::file_count},
           {"next", &ScheduleRecord::next_index}}};
}

// Whether export writes a number field of a record of `kind` even when zero.
bool kind_uses(std::uint16_t kind, std::string_view field) {
  // A rotate record shows all but "day", and a dated one just "month" and "day". A deleted record
  // uses none, and a kind without a name counts as using all of them, as nothing tells which
  // matter.
  if (kind == kRotate) return field != "day";
  if (is_dated(kind)) return field == "month" || field == "day";
  return !is_known(kind);
}

// "rotate", or "kind 9" for a kind without a name.
std::string kind_label(std::uint16_t kind) {
  return is_known(kind) ? kKindNames[kind] : "kind " + std::to_string(kind);
}

// An unknown kind gives false for both names, so an empty name is accepted there. A delete record
// (4) names a display file but no source.
bool display_used(std::uint16_t kind) { return kind >= 1 && kind <= 4; }
bool source_used(std::uint16_t kind) { return kind >= 1 && kind <= 3; }

// Why a name's text cannot be a name of the text form; nullopt when it can.
// `used`: the record's kind names a file with it, so it may not be empty.
std::optional<std::string> name_problem(std::string_view text, bool used) {
  if (std::optional<std::string> reason = dos_form_reason(text)) return reason;
  std::string_view trimmed = text.substr(0, text.find_last_not_of(' ') + 1);
  if (trimmed.empty() && !used) return std::nullopt;
  return unsafe_base_name_reason(trimmed);
}

std::string to_hex(const char* begin, const char* end) {
  std::string hex;
  append_hex(hex, std::string_view(begin, static_cast<std::size_t>(end - begin)), HexCase::lower);
  return hex;
}

// Writes a name in one of three forms. Plain text is used when the field has a NUL and the text
// passes name_problem. "_tail" is added when bytes after the NUL are not zero: "ABC", NUL, 00 58
// 00 00 00 gives the tail "0058000000". Otherwise "_hex" holds all 9 bytes, which also keeps bytes
// outside ASCII out of the JSON text, where they could be invalid UTF-8.
void put_name(Json& j, const std::string& key, const NameField& field, bool used) {
  const auto nul = std::find(field.begin(), field.end(), '\0');
  const std::string text(field.begin(), nul);
  // The test for a missing NUL also protects the use of nul + 1 below.
  if (nul == field.end() || name_problem(text, used)) {
    j[key + "_hex"] = to_hex(field.begin(), field.end());
    return;
  }
  j[key] = text;
  if (std::any_of(nul + 1, field.end(), [](char c) { return c != '\0'; })) {
    j[key + "_tail"] = to_hex(nul + 1, field.end());
  }
}

// A number beyond the table is written as a number, so kind 9 stays 9 and Reader::named reads it
// back.
Json named_number(std::uint16_t value, const auto& names) {
  if (value < names.size()) return names[value];
  return value;
}

std::string in_quotes(std::string_view field) { return "\"" + std::string(field) + "\""; }

// A value of the input in a message: printable, and cut to a length that
// reads on one line.
std::string shown(std::string_view text) {
  constexpr std::size_t kShown = 40;
  if (text.size() <= kShown) return printable(std::string(text));
  // Cut before printable, which keeps the length; a UTF-8 character split by the cut becomes
  // question marks.
  return printable(std::string(text.substr(0, kShown))) + "...";
}

// The parts of one object being rebuilt; each read leaves the first error.
class Reader {
 public:
  // Keeps a reference, so the object must outlive the Reader.
  explicit Reader(const Json& object) : o_(object) {}

  const std::string& error() const { return error_; }

  // Gives null for an absent key. The number readers then leave `out` alone, so the field keeps
  // the value the record started with.
  const Json* find(const std::string& key) const {
    const auto it = o_.find(key);
    return it == o_.end() ? nullptr : &*it;
  }

  void fail(std::string message) {
    // Later reads go on after an error, but the first message is kept, so the order of the reads
    // decides which error is reported.
    if (error_.empty()) error_ = std::move(message);
  }

  static bool u16(const Json& v, std::uint16_t& out) {
    // Negative numbers and fractions are not unsigned, so they fail, as does 1.0. The range is
    // tested at 64 bits before narrowing; otherwise 65536 would become 0.
    if (!v.is_number_unsigned() || v.get<std::uint64_t>() > 0xffff) return false;
    out = static_cast<std::uint16_t>(v.get<std::uint64_t>());
    return true;
  }

  void number(const std::string& key, std::uint16_t& out) {
    const Json* v = find(key);
    if (v != nullptr && !u16(*v, out)) {
      fail(in_quotes(key) + " must be a whole number from 0 to 65535");
    }
  }

  // A field that takes a name from `names` or a number.
  void named(const std::string& key, const auto& names, const char* what, const char* list,
             std::uint16_t& out) {
    const Json* v = find(key);
    if (v == nullptr || u16(*v, out)) return;
    if (!v->is_string()) {
      fail(in_quotes(key) + " must be " + what + " name or a number from 0 to 65535");
      return;
    }
    const std::string& text = v->get_ref<const std::string&>();
    const auto it = std::find(names.begin(), names.end(), text);
    if (it == names.end()) {
      fail("unknown " + key + " " + in_quotes(shown(text)) + " (" + list + " or a number)");
      return;
    }
    // The position in the table is the stored number, so "copy" gives 3.
    out = static_cast<std::uint16_t>(it - names.begin());
  }

  void flag(const std::string& key, std::uint16_t& out) {
    const Json* v = find(key);
    if (v == nullptr) return;
    if (v->is_boolean()) {
      // Numbers are accepted beside true and false because export writes a flag above 1 as its
      // number.
      out = v->get<bool>() ? 1 : 0;
    } else if (!u16(*v, out)) {
      fail(in_quotes(key) + " must be true, false or a number from 0 to 65535");
    }
  }

  void name(const std::string& key, bool used, NameField& field) {
    const Json* text = find(key);
    const Json* hex = find(key + "_hex");
    const Json* tail = find(key + "_tail");
    field.fill('\0');
    if (text != nullptr && hex != nullptr) {
      fail(in_quotes(key) + " and " + in_quotes(key + "_hex") + " cannot go together");
    } else if (tail != nullptr && text == nullptr) {
      fail(in_quotes(key + "_tail") + " goes with " + in_quotes(key));
    } else if (hex != nullptr) {
      const std::optional<std::string> bytes =
          hex->is_string() ? bytes_from_hex(hex->get_ref<const std::string&>()) : std::nullopt;
      if (!bytes || bytes->size() != kNameField) {
        fail(in_quotes(key + "_hex") + " must be 18 hex digits (the 9 bytes of the field)");
        return;
      }
      std::copy(bytes->begin(), bytes->end(), field.begin());
    } else {
      if (text != nullptr && !text->is_string()) {
        fail(in_quotes(key) + " must be a string");
        return;
      }
      const std::string value = text != nullptr ? text->get<std::string>() : std::string();
      if (const std::optional<std::string> problem = name_problem(value, used)) {
        fail(in_quotes(key) + ": " + *problem + " (" + in_quotes(shown(value)) + ")");
        return;
      }
      std::copy(value.begin(), value.end(), field.begin());
      if (tail != nullptr) name_tail(key + "_tail", *tail, value.size(), field);
    }
  }

 private:
  void name_tail(const std::string& key, const Json& tail, std::size_t length, NameField& field) {
    const std::optional<std::string> bytes =
        tail.is_string() ? bytes_from_hex(tail.get_ref<const std::string&>()) : std::nullopt;
    if (!bytes) {
      fail(in_quotes(key) + " must be a string of hex digits, two for each byte");
      return;
    }
    const std::size_t room = kNameField - 1 - length;
    if (bytes->size() > room) {
      fail(in_quotes(key) + " holds " + std::to_string(bytes->size()) + " bytes, but a name of " +
           std::to_string(length) + " characters leaves room for " + std::to_string(room));
      return;
    }
    std::copy(bytes->begin(), bytes->end(),
              field.begin() + static_cast<std::ptrdiff_t>(length) + 1);
  }

  const Json& o_;
  std::string error_;
};

bool is_field(std::string_view key) {
  static const std::set<std::string_view> kFields = {
      "kind",       "display",  "display_tail", "display_hex", "source", "source_tail",
      "source_hex", "bbs_only", "mode",         "arg",         "stamp",  "month",
      "day",        "count",    "next",         "stamp_form"};
  return kFields.contains(key);
}

JsonRecord failed(std::string error) {
  JsonRecord r;
  r.error = std::move(error);
  return r;
}

// nlohmann's message without its tag, for a reader of the input file:
// "parse error at column 9: syntax error ...".
std::string parse_message(const std::string& what) {
  std::string text = what.substr(what.find("] ") == std::string::npos ? 0 : what.find("] ") + 2);
  const std::string line_one = "at line 1, column";
  if (const std::size_t at = text.find(line_one); at != std::string::npos) {
    text.replace(at, line_one.size(), "at column");
  }
  // What the parser read last is the input's: cut like any value shown.
  const std::string last_read = "last read: '";
  if (const std::size_t at = text.find(last_read);
      at != std::string::npos && text.ends_with('\'')) {
    const std::size_t from = at + last_read.size();
    text = text.substr(0, from) +
           shown(std::string_view(text).substr(from, text.size() - 1 - from)) + "'";
  }
  return printable(text);
}

}  // namespace

Json record_to_json(const RecordBytes& bytes) {
  const ScheduleRecord r = decode_record(bytes.data());
  Json j = Json::object();
  j["kind"] = named_number(r.kind, kKindNames);
  put_name(j, "display", r.display_name, display_used(r.kind));
  put_name(j, "source", r.source_name, source_used(r.kind));
  // 0 and 1 become false and true; any other value stays a number so that it survives the way
  // back.
  j["bbs_only"] = r.bbs_only <= 1 ? Json(r.bbs_only == 1) : Json(r.bbs_only);
  for (const NumberField& f : number_fields(r.kind)) {
    const std::uint16_t value = r.*f.member;
    // A field the kind does not use is written when it holds something, so leftovers are not
    // dropped: a dated record with a count of 3 shows "count", and one with 0 does not.
    if (!kind_uses(r.kind, f.name) && value == 0) continue;
    const bool mode_name = r.kind == kRotate && f.member == &ScheduleRecord::rotation_mode;
    j[f.name] = mode_name ? named_number(value, kModeNames) : Json(value);
  }
  // A reading aid derived from the stamp, which is written beside it. Import compares it and does
  // not store it.
  if (r.kind == kRotate && r.rotation_mode == 1 && r.last_run_or_month != 0) {
    j["stamp_form"] = stamp_form_name(stamp_form(r.last_run_or_month));
  }
  return j;
}

std::string record_json_line(const RecordBytes& bytes) { return record_to_json(bytes).dump(); }

JsonRecord record_from_json(const Json& object, const CivilDate* today) {
  if (!object.is_object()) return failed("not a JSON object");
  for (const auto& item : object.items()) {
    if (!is_field(item.key())) return failed("unknown field " + in_quotes(shown(item.key())));
  }
  Reader in(object);
  ScheduleRecord r;
  in.named("kind", kKindNames, "a kind", "rotate, move, copy, delete, deleted", r.kind);
  if (!in.error().empty()) return failed(in.error());
  if (in.find(foreign_month_field(r.kind)) != nullptr) {
    return failed("a " + kind_label(r.kind) + " record keeps this field as " +
                  in_quotes(month_field(r.kind)) + ", not " +
                  in_quotes(foreign_month_field(r.kind)));
  }
  in.name("display", display_used(r.kind), r.display_name);
  in.name("source", source_used(r.kind), r.source_name);
  in.flag("bbs_only", r.bbs_only);
  for (const NumberField& f : number_fields(r.kind)) {
    if (f.member == &ScheduleRecord::rotation_mode) {
      in.named(f.name, kModeNames, "a mode", "each-run, days, weekday", r.rotation_mode);
    } else {
      in.number(f.name, r.*f.member);
    }
  }
  if (!in.error().empty()) return failed(in.error());
  if (const Json* form = in.find("stamp_form"); form != nullptr) {
    if (r.kind != kRotate) return failed("only a rotate record has a \"stamp_form\"");
    const char* actual = stamp_form_name(stamp_form(r.last_run_or_month));
    const bool to_dos = form->is_string() && form->get_ref<const std::string&>() == "dos" &&
                        stamp_form(r.last_run_or_month) == StampForm::day_count &&
                        r.rotation_mode == 1 && today != nullptr;
    if (to_dos) {
      // The DOS stamp of a date stands for it for 364 days, until the date
      // a year on that has the same stamp.
      const CivilDate date = date_of_day_number(r.last_run_or_month);
      const long age = day_number(*today) - day_number(date);
      if (age < 0 || age > 363) {
        return failed("the day count " + std::to_string(r.last_run_or_month) + " (" +
                      iso_date(date) + ") is " +
                      (age < 0 ? "after today" : "more than 364 days old") +
                      ": the DOS form holds a stamp of the last 364 days only");
      }
      r.last_run_or_month = dos_day_stamp(date);
    } else if (!form->is_string() || form->get_ref<const std::string&>() != actual) {
      return failed("\"stamp_form\" of stamp " + std::to_string(r.last_run_or_month) + " is \"" +
                    actual + "\" (DOS stamps are below " + std::to_string(kFirstDayCount) + ")");
    }
  }
  JsonRecord out;
  out.bytes = encode_record(r);
  return out;
}

JsonRecord record_from_json_line(std::string_view line, const CivilDate* today) {
  // The parse stops at the first key that is not a field, or is one given
  // twice: an object has at most one of each field, so no line makes more
  // work than that.
  struct BadKey {
    std::string reason;
  };
  std::set<std::string> keys;
  const Json::parser_callback_t check_keys = [&](int depth, Json::parse_event_t event,
                                                 Json& parsed) {
    if (event == Json::parse_event_t::key && depth == 1) {
      const std::string& key = parsed.get_ref<const std::string&>();
      if (!is_field(key)) throw BadKey{"unknown field " + in_quotes(shown(key))};
      if (!keys.insert(key).second) throw BadKey{"field " + in_quotes(shown(key)) + " given twice"};
    }
    return true;
  };
  Json object;
  try {
    object = Json::parse(line, check_keys);
  } catch (const BadKey& bad) {
    return failed(bad.reason);
  } catch (const nlohmann::json::exception& e) {
    return failed("not JSON: " + parse_message(e.what()));
  }
  return record_from_json(object, today);
}

}  // namespace kelpday
