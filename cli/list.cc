#include "cli/list.h"

#include <algorithm>
#include <cstdio>

#include "cli/exit_status.h"
#include "cli/mode_support.h"
#include "cli/schedule_reader.h"
#include "common/dos_record_limit.h"
#include "engine/day_stamp.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

constexpr std::size_t kLineWidth = 80;
constexpr std::size_t kKindWidth = 7;
constexpr std::size_t kNameWidth = kNameField;  // a name without a NUL shows all 9 bytes
constexpr std::size_t kNumberWidth = 5;
constexpr std::size_t kMinIndexWidth = 3;  // the picker's "%3.3d"

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The date a day stamp stands for on `today`, with " DOS" after a stamp of
// the DOS form (engine/day_stamp.h); 0, a record never rotated, is "never".
std::string stamp_words(std::uint16_t stamp, const CivilDate& today) {
  if (stamp == 0) return "never";
  const bool dos = stamp_form(stamp) == StampForm::dos;
  return iso_date(stamp_date(stamp, today)) + (dos ? " DOS" : "");
}

std::string rotation_words(const ScheduleRecord& r, const CivilDate& today) {
  if (r.rotation_mode == 1) {
    const std::string every =
        r.rotation_arg == 1 ? "every day" : "every " + std::to_string(r.rotation_arg) + " days";
    return every + ", last " + stamp_words(r.last_run_or_month, today);
  }
  if (r.rotation_mode == 2) {
    const char* name = weekday_name(r.rotation_arg);
    // The null test comes first because a std::string must not be built from a null pointer. A
    // weekday without a name is shown by its number.
    return name != nullptr ? std::string(name) + "s"
                           : "never (weekday " + std::to_string(r.rotation_arg) + ")";
  }
  return "each run";
}

std::string date_words(const ScheduleRecord& r) {
  const int month = r.last_run_or_month;
  // 2000 has a 29 February, so every day that some year has counts.
  if (r.day < 1 || r.day > days_in_month(2000, month)) {
    return "never (month " + std::to_string(month) + ", day " + std::to_string(r.day) + ")";
  }
  return "on " + std::to_string(r.day) + " " + kMonths[month - 1];
}

std::string kind_word(std::uint16_t kind) {
  // The position in this list is the number of the kind, so the order must stay. A kind of 5 or
  // more is shown as its number.
  static constexpr const char* kKinds[] = {"deleted", "rotate", "move", "copy", "delete"};
  return kind < 5 ? kKinds[kind] : std::to_string(kind);
}

// Gives exactly `width` bytes, cutting a longer text, so the columns after it keep their place.
// right() never cuts: a number that is too wide pushes the line along but loses no digit.
std::string cell(std::string text, std::size_t width) {
  if (text.size() > width) text.resize(width);
  text.resize(width, ' ');
  return text;
}

std::string right(std::string text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string trim_right(std::string text) {
  // For an empty or all-blank text the search gives npos, and npos + 1 wraps to 0, so everything
  // is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::size_t index_width(std::uint64_t records) {
  // Indexes start at 0, so 1000 records end at 999 and fit three digits, while 1001 need four.
  // Without the test, 0 records would wrap to a huge number.
  const std::uint64_t last = records > 0 ? records - 1 : 0;
  return std::max(kMinIndexWidth, std::to_string(last).size());
}

// The widths of one table: the index column grows with the file and the
// WHEN column takes what is left of the line.
struct Layout {
  std::size_t index;
  std::size_t when;
  explicit Layout(std::uint64_t records) : index(index_width(records)) {
    // These are the widths and gaps of line() without WHEN, and the two must change together. An
    // index of 3 gives 45 with names of 9 bytes, which leaves 35 for WHEN. The sizes are unsigned,
    // hence the comparison before the subtraction.
    const std::size_t fixed =
        index + 2 + kKindWidth + 1 + 2 * (kNameWidth + 1) + 1 + 2 * kNumberWidth + 1;
    when = fixed < kLineWidth ? kLineWidth - fixed : 0;
  }

  std::string line(const std::string& index_text, const std::string& kind,
                   const std::string& display, const std::string& source,
                   const std::string& when_text, const std::string& next,
                   const std::string& count) const {
    return trim_right(right(index_text, index) + "  " + cell(kind, kKindWidth) + " " +
                      cell(display, kNameWidth) + " " + cell(source, kNameWidth) + " " +
                      cell(when_text, when) + " " + right(next, kNumberWidth) + " " +
                      right(count, kNumberWidth));
  }

  std::string header() const {
    return line("REC", "KIND", "DISPLAY", "SOURCE", "WHEN", "NEXT", "COUNT");
  }

  std::string row(std::uint64_t i, const ScheduleRecord& r, const CivilDate& today) const {
    std::string number = std::to_string(i);
    // Zeros fill up to three digits only, and right() adds blanks for a wider column: among 2000
    // records, number 7 is a blank and then 007.
    if (number.size() < kMinIndexWidth) number.insert(0, kMinIndexWidth - number.size(), '0');
    const bool rotation = r.kind == 1;
    return line(number, kind_word(r.kind), printable(name_text(r.display_name)),
                printable(name_text(r.source_name)), when_in_words(r, today),
                rotation ? std::to_string(r.next_index) : "",
                rotation ? std::to_string(r.file_count) : "");
  }
};

}  // namespace

std::string when_in_words(const ScheduleRecord& r, const CivilDate& today) {
  if (r.kind == 0) return "";
  if (r.kind == 1) return rotation_words(r, today);
  // Kinds 0 and 1 have returned above, so this takes 2, 3 and 4, which share the month and day
  // fields.
  if (r.kind <= 4) return date_words(r);
  return "never (unknown kind)";
}

int list_schedule(const CivilDate& today, std::ostream& out, std::ostream& err) {
  ScheduleReader reader;
  const ScheduleReader::Status status = reader.open();
  if (status == ScheduleReader::Status::failed) {
    err << "kelpday: cannot read the schedule: " << reader.failure() << "\n";
    return kExitFileError;
  }
  // A missing file counts as an empty schedule, with status 0, unlike one that cannot be read.
  if (status == ScheduleReader::Status::missing) {
    out << "No " << kDataFileName << ": the schedule has no records.\n";
    return 0;
  }
  // The division drops an incomplete record at the end of the file; its bytes are told on err
  // after the table.
  const Layout layout(reader.size() / kRecordSize);
  out << layout.header() << "\n";
  const bool read = reader.read_records([&](std::uint64_t index, const RecordBytes& bytes) {
    out << layout.row(index, decode_record(bytes.data()), today) << "\n";
  });
  if (!read) {
    err << "kelpday: cannot read the schedule: " << reader.failure() << "\n";
    return kExitFileError;
  }
  if (reader.trailing_bytes() > 0) {
    err << "kelpday: " << reader.trailing_message() << ", which is not listed\n";
  }
  if (const std::string warning = dos_record_limit_warning(reader.size() / kRecordSize);
      !warning.empty()) {
    err << "kelpday: warning: " << warning << "\n";
  }
  return 0;
}

}  // namespace kelpday
