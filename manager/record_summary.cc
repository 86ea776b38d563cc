#include "manager/record_summary.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "engine/due_rules.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

// What stands between a picker line's index and its name.
constexpr std::string_view kPickerLabel = "  File: ";

// Numbers are shown as the 16-bit signed integers they are on DOS.
int as_int(std::uint16_t v) { return static_cast<std::int16_t>(v); }

// printf's formatting; the compiler checks each format against its
// arguments.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
  char buf[64];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

}  // namespace

std::string record_summary(const ScheduleRecord& r) {
  std::string s =
      "SF File: " + name_text(r.display_name) + " KDY File: " + name_text(r.source_name) + "\n";
  s += r.bbs_only != 0 ? "BWonly: Yes.\n" : "BWonly: No.\n";
  const int month = as_int(r.last_run_or_month);
  const int day = as_int(r.day);
  // A dated record whose date never comes says so under its kind.
  const std::string gap = never_due_reason(r) ? "Never Activates\n" : "\n";
  switch (r.kind) {
    case 1: {
      s += "Rotating File\n\n";
      s += format("Contains %d files\n", as_int(r.file_count));
      const int arg = as_int(r.rotation_arg);
      if (r.rotation_mode == 1) {
        s += format("Activates Every %d Days\n", arg);
      } else if (r.rotation_mode == 2) {
        const char* name = weekday_name(arg);
        if (name == nullptr) {
          // The due rules never fire on a weekday outside 0 to 6.
          s += format("Never Activates (weekday %d)\n", arg);
        } else {
          s += std::string("Activates on ") + name + "\n";
        }
      } else {
        s += "Activates Every Day\n";
      }
      break;
    }
    case 2:
      s += "Move Online File\n" + gap + format("Moves on %2.2d/%2.2d\n", month, day);
      break;
    case 3:
      s += "Copy Online File\n" + gap + format("Goes online on %2.2d/%2.2d\n", month, day);
      break;
    case 4:
      s += "Delete Offline File\n" + gap + format("Offline on %2.2d/%2.2d\n", month, day);
      break;
    default:
      break;
  }
  return s;
}

std::string picker_line(std::uint64_t index, const ScheduleRecord& r) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%3.3llu", static_cast<unsigned long long>(index));
  return buf + std::string(kPickerLabel) + name_text(r.display_name);
}

std::size_t picker_line_length(std::uint64_t index, std::size_t name_length) {
  std::size_t digits = 1;
  for (std::uint64_t v = index; v >= 10; v /= 10) ++digits;
  return std::max<std::size_t>(digits, 3) + kPickerLabel.size() + name_length;
}

char picker_line_initial(std::uint64_t index) {
  if (index < 100) return '0';
  while (index >= 10) index /= 10;
  return static_cast<char>('0' + index);
}

}  // namespace kelpday
