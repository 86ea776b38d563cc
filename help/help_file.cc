/*
 * Reads and writes the index records of a help file and lays its pages out for a text area.
 * HelpFile finds a topic by walking the index from the line after "*I", and gets the file offset
 * of its text. find_page and read_page then go through that text with next_line, which draws
 * single bytes from peek's buffer. Both set pos_ and at_line_start_ before they start, so calls do
 * not depend on one another. Damaged or cut-off input ends a search or a page early instead of
 * raising an error.
 */
#include "help/help_file.h"

#include <algorithm>
#include <cstring>

#include "platform/coding.h"

namespace kelpday {

namespace {

// Folds ASCII letters only, whatever the locale; other bytes compare as they are.
char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Lays one shown line out on row `row` of the page: carets become
// cross-references (or a caret of the text when doubled), a carriage return
// goes back to column 0, and whatever passes the right edge is cut.
void lay_out(std::string_view text, int row, int cols, HelpPage& page) {
  std::string shown;
  int c = 0;
  // The column is counted even past the edge, so a reference that starts out there can be told
  // from one that is visible. After a carriage return new characters overwrite old ones: "abc",
  // return, "X" shows "Xbc".
  auto put = [&](char ch) {
    if (c < cols) {
      if (shown.size() <= static_cast<std::size_t>(c)) shown.resize(c + 1, ' ');
      shown[c] = ch;
    }
    ++c;
  };
  bool in_ref = false;
  int ref_col = 0;
  std::string ref;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '^') {
      if (i + 1 < text.size() && text[i + 1] == '^') {
        put('^');
        if (in_ref) ref.push_back('^');
        ++i;
      } else if (!in_ref) {
        in_ref = true;
        ref_col = c;
        ref.clear();
      } else {
        in_ref = false;
        if (ref_col < cols) {
          // Only the visible width is cut, while the name stays whole for the lookup. With 78
          // columns, a 6-character name at column 75 gets width 3.
          int end = std::min(ref_col + static_cast<int>(ref.size()), cols);
          page.refs.push_back({row, ref_col, end - ref_col, ref});
        }
      }
      continue;
    }
    if (ch == '\r') {
      c = 0;
      continue;
    }
    put(ch);
    if (in_ref) ref.push_back(ch);
  }
  page.rows.push_back(std::move(shown));
}

}  // namespace

std::array<std::uint8_t, kHelpIndexRecordSize> encode_help_index(const HelpIndexRecord& r) {
  // Starts zeroed, so a name shorter than its field is padded with zeros.
  std::array<std::uint8_t, kHelpIndexRecordSize> b{};
  put_u16le(b.data(), static_cast<std::uint16_t>(r.category));
  std::size_t n = std::min(r.name.size(), kHelpNameMax);
  std::memcpy(b.data() + kHelpNumberSize, r.name.data(), n);
  put_u32le(b.data() + kHelpNumberSize + kHelpNameSize, r.offset);
  return b;
}

HelpIndexRecord decode_help_index(const std::uint8_t* bytes) {
  HelpIndexRecord r;
  r.category = static_cast<std::int16_t>(get_u16le(bytes));
  const std::uint8_t* name = bytes + kHelpNumberSize;
  // The field's size bounds the scan, since a name read from a file may lack its zero.
  std::size_t n = 0;
  while (n < kHelpNameSize && name[n] != 0) ++n;
  r.name.assign(reinterpret_cast<const char*>(name), n);
  r.offset = get_u32le(bytes + kHelpNumberSize + kHelpNameSize);
  return r;
}

bool help_names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

std::size_t MemoryHelpSource::read_at(std::uint64_t offset, std::uint8_t* buf, std::size_t n) {
  if (offset >= bytes_.size()) return 0;
  n = std::min<std::uint64_t>(n, bytes_.size() - offset);
  std::memcpy(buf, bytes_.data() + offset, n);
  return n;
}

int HelpFile::peek(std::uint64_t at) {
  // Refills from the wanted position, forwards or backwards. A read of nothing leaves the buffer
  // empty, so the next call asks the source again.
  if (at < buf_at_ || at >= buf_at_ + buf_len_) {
    buf_at_ = at;
    buf_len_ = src_.read_at(at, buf_.data(), buf_.size());
    if (buf_len_ == 0) return -1;
  }
  return buf_[at - buf_at_];
}

bool HelpFile::next_line(Line& line) {
  line = Line{};
  // Saved before the flag is set for the next call; the control-line test at the end needs the
  // state this piece began with.
  const bool starts_line = at_line_start_;
  if (peek(pos_) < 0) return false;
  at_line_start_ = true;
  bool ended = false;
  while (line.text.size() < kHelpLineChunk) {
    int ch = peek(pos_);
    if (ch < 0) {
      ended = true;
      break;
    }
    ++pos_;
    if (ch == '\n') {
      ended = true;
      break;
    }
    // Only a carriage return followed by a newline ends the line. A lone one stays in the text,
    // where lay_out returns to column 0.
    if (ch == '\r' && peek(pos_) == '\n') {
      ++pos_;
      ended = true;
      break;
    }
    line.text.push_back(static_cast<char>(ch));
  }
  if (!ended) {
    // A line end right after the 79th character belongs to this piece;
    // anything else continues the same line on the next row.
    if (peek(pos_) == '\n') {
      ++pos_;
    } else if (peek(pos_) == '\r' && peek(pos_ + 1) == '\n') {
      pos_ += 2;
    } else if (peek(pos_) >= 0) {
      at_line_start_ = false;
    }
  }
  // A continued piece of a long line may happen to begin with "*P" or "*E", but it is text and
  // must not end the page.
  if (starts_line && line.text.size() >= 2 && line.text[0] == '*') {
    line.control_page = line.text[1] == 'P';
    line.control_end = line.text[1] == 'E';
  }
  return true;
}

std::optional<std::uint64_t> HelpFile::index_start() {
  if (peek(0) != '*' || peek(1) != 'I') return std::nullopt;
  for (std::uint64_t at = 2;; ++at) {
    int ch = peek(at);
    if (ch < 0) return std::nullopt;
    if (ch == '\n') return at + 1;
  }
}

bool HelpFile::has_index() { return index_start().has_value(); }

template <typename Match>
std::optional<std::uint64_t> HelpFile::find(Match match) {
  auto start = index_start();
  if (!start) return std::nullopt;
  std::array<std::uint8_t, kHelpIndexRecordSize> rec{};
  for (std::uint64_t at = *start;; at += kHelpIndexRecordSize) {
    // A record cut off by the end of the file stops the search, so an index without its end record
    // cannot make it run on.
    if (src_.read_at(at, rec.data(), rec.size()) < rec.size()) return std::nullopt;
    HelpIndexRecord r = decode_help_index(rec.data());
    if (r.offset == kHelpIndexEnd) return std::nullopt;
    if (match(r)) return r.offset;
  }
}

std::optional<std::uint64_t> HelpFile::find_category(int number) {
  return find([number](const HelpIndexRecord& r) { return r.category == number; });
}

std::optional<std::uint64_t> HelpFile::find_name(std::string_view name) {
  return find([name](const HelpIndexRecord& r) { return help_names_equal(r.name, name); });
}

std::vector<HelpIndexRecord> HelpFile::index() {
  std::vector<HelpIndexRecord> all;
  // A match that is never true makes find() visit each record up to the end record.
  find([&all](const HelpIndexRecord& r) {
    all.push_back(r);
    return false;
  });
  return all;
}

HelpPage HelpFile::read_page(std::uint64_t offset, int rows, int cols) {
  HelpPage page;
  pos_ = offset;
  at_line_start_ = true;
  Line line;
  int row = 0;
  while (next_line(line)) {
    if (line.control_page) {
      page.last = false;
      break;
    }
    if (line.control_end) break;
    // Rows beyond the area are read but not laid out, because the control line after them decides
    // whether this is the last page.
    if (row < rows) lay_out(line.text, row, cols, page);
    ++row;
  }
  return page;
}

HelpPageStart HelpFile::find_page(std::uint64_t category_start, int n) {
  HelpPageStart found{category_start, 0};
  if (n <= 0) return found;
  pos_ = category_start;
  at_line_start_ = true;
  Line line;
  while (next_line(line)) {
    if (line.control_end) break;
    if (line.control_page) {
      // pos_ is already past the "*P" line, so it is where the next page starts. If n is beyond
      // the last page, the last one found is returned with its own number.
      found = {pos_, found.number + 1};
      if (found.number == n) break;
    }
  }
  return found;
}

}  // namespace kelpday
