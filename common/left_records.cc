#include "common/left_records.h"

#include "common/run_state_file.h"
#include "platform/decimal_text.h"
#include "platform/hex_digits.h"

namespace kelpday {
namespace {

constexpr std::string_view kLeft = "left ";
constexpr std::size_t kDigestDigits = 8;

bool is_date_text(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

}  // namespace

std::uint32_t record_digest(const ScheduleRecord& record) {
  std::uint32_t hash = 2166136261u;
  for (const std::uint8_t b : encode_record(record)) {
    hash ^= b;
    hash *= 16777619u;
  }
  return hash;
}

void LeftRecords::wrote(std::uint64_t index, const ScheduleRecord* before,
                        const ScheduleRecord& after) {
  if (index < digests.size()) {
    if (before != nullptr && digests[index] == record_digest(*before)) {
      digests[index] = record_digest(after);
    }
  } else if (before == nullptr && index == digests.size()) {
    digests.push_back(record_digest(after));
  }
}

LeftRecords left_records(std::string date, const std::vector<ScheduleRecord>& records) {
  LeftRecords left;
  left.date = std::move(date);
  left.digests.reserve(records.size());
  for (const ScheduleRecord& r : records) left.digests.push_back(record_digest(r));
  return left;
}

std::string format_left_line(const LeftRecords& left) {
  std::string line;
  line.reserve(kLeft.size() + 32 + kDigestDigits * left.digests.size());
  line += kLeft;
  line += left.date;
  line += ' ';
  line += std::to_string(left.digests.size());
  if (!left.digests.empty()) line += ' ';
  for (const std::uint32_t d : left.digests) {
    for (int shift = 28; shift >= 0; shift -= 4)
      line += hex_digit((d >> shift) & 15, HexCase::upper);
  }
  return line;
}

bool is_left_line(std::string_view line) { return line.substr(0, kLeft.size()) == kLeft; }

std::optional<LeftRecords> parse_left_line(std::string_view line) {
  if (!is_left_line(line)) return std::nullopt;
  line.remove_prefix(kLeft.size());
  LeftRecords left;
  if (line.size() < 12 || !is_date_text(line.substr(0, 10)) || line[10] != ' ') return std::nullopt;
  left.date = std::string(line.substr(0, 10));
  line.remove_prefix(11);
  const std::size_t blank = line.find(' ');
  const std::string_view count_text = line.substr(0, blank);
  if (count_text.size() > 12) return std::nullopt;
  const std::optional<std::uint64_t> parsed = decimal_value(count_text);
  if (!parsed) return std::nullopt;
  const std::uint64_t count = *parsed;
  const std::string_view hex =
      blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  if (blank != std::string_view::npos && count == 0) return std::nullopt;
  if (hex.size() != count * kDigestDigits) return std::nullopt;
  left.digests.reserve(count);
  for (std::size_t i = 0; i < hex.size(); i += kDigestDigits) {
    std::uint32_t d = 0;
    for (std::size_t j = 0; j < kDigestDigits; ++j) {
      const int v = hex_value(hex[i + j]);
      if (v < 0) return std::nullopt;
      d = (d << 4) | static_cast<std::uint32_t>(v);
    }
    left.digests.push_back(d);
  }
  return left;
}

IoResult<> keep_left_records(const std::function<void(LeftRecords&)>& change,
                             const std::string& today) {
  IoResult<std::optional<std::string>> read = read_run_state_text();
  if (!read) return read.failure();
  if (!*read) return {};
  const std::string& text = **read;
  // The line follows the date's.
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string::npos) return {};
  const std::size_t begin = first_end + 1;
  std::size_t end = text.find('\n', begin);
  if (end == std::string::npos) end = text.size();
  std::string_view line(text.data() + begin, end - begin);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::optional<LeftRecords> left = parse_left_line(line);
  if (!left) return {};
  change(*left);
  if (today > left->date) left->date = today;
  std::string updated = text.substr(0, begin) + format_left_line(*left) + "\r\n";
  if (end < text.size()) updated += text.substr(end + 1);
  return replace_run_state_text(updated);
}

IoResult<> keep_left_record(std::uint64_t index, const ScheduleRecord* before,
                            const ScheduleRecord& after, const std::string& today) {
  return keep_left_records([&](LeftRecords& left) { left.wrote(index, before, after); }, today);
}

}  // namespace kelpday
