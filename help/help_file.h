// The help file "KELPDAY.HLP": its index and its paged category texts.
//
// HelpFile reads a help file through a HelpSource (bytes by offset), so the
// help window reads the real file and tests read bytes held in memory. The
// layout, integers little-endian:
//
// 1. The index line: begins with the two characters "*I" and ends with a
//    line feed; the rest of the line is ignored, however long it is.
// 2. The index, right after that line feed: 36-byte records, ended by a
//    record whose offset is 0xFFFFFFFF or by the end of the file (a record
//    cut short by the end of the file is not one).
//       offset size field
//            0    2 category number, signed
//            2   30 category name, NUL-terminated (at most 29 characters;
//                   a name that fills all 30 bytes is taken as it stands)
//           32    4 offset of the category's text from the start of the file
// 3. The texts. A category's text is a run of lines from its offset, each
//    ended by a line feed (a carriage return before it belongs to the line
//    end; one elsewhere returns the output to the start of the row). Lines
//    are taken 79 characters at a time: a longer line shows as several rows.
//    Lines that begin with "*P" end a page; lines that begin with "*E" end
//    the text, as does the end of the file. Control lines are never shown.
//    In a shown line, text between two carets (0x5E) is a cross-reference:
//    the name of the category to jump to, compared without regard to letter
//    case (A-Z only). Two carets in a row show one caret. A cross-reference
//    that does not close on its row shows as plain text.
//
// Nothing in the file is trusted: offsets past the end give an empty page,
// a missing "*I" or end record just ends the lookup, and every read is
// bounded by the size of the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelpday {

constexpr const char* kHelpFileName = "KELPDAY.HLP";

constexpr std::size_t kHelpIndexRecordSize = 36;
constexpr std::size_t kHelpNumberSize = 2;
constexpr std::size_t kHelpNameSize = 30;
constexpr std::size_t kHelpOffsetSize = 4;
static_assert(kHelpNumberSize + kHelpNameSize + kHelpOffsetSize == kHelpIndexRecordSize);
constexpr std::size_t kHelpNameMax = kHelpNameSize - 1;
constexpr std::uint32_t kHelpIndexEnd = 0xFFFFFFFFu;

// Characters of a line taken at a time, and the text area of the window.
constexpr std::size_t kHelpLineChunk = 79;
constexpr int kHelpTextRows = 20;
constexpr int kHelpTextCols = 78;

struct HelpIndexRecord {
  std::int16_t category = 0;
  std::string name;  // at most kHelpNameMax characters are stored
  std::uint32_t offset = 0;
};

std::array<std::uint8_t, kHelpIndexRecordSize> encode_help_index(const HelpIndexRecord& r);
HelpIndexRecord decode_help_index(const std::uint8_t* bytes);

// Letters A-Z and a-z are the same; nothing else is folded.
bool help_names_equal(std::string_view a, std::string_view b);

// Bytes of a help file by offset.
class HelpSource {
 public:
  virtual ~HelpSource() = default;
  // Up to n bytes from offset into buf; fewer (0) at or past the end.
  virtual std::size_t read_at(std::uint64_t offset, std::uint8_t* buf, std::size_t n) = 0;
};

class MemoryHelpSource : public HelpSource {
 public:
  explicit MemoryHelpSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t read_at(std::uint64_t offset, std::uint8_t* buf, std::size_t n) override;

 private:
  std::string bytes_;
};

// A selectable cross-reference on a page.
struct HelpCrossRef {
  int row = 0;
  int col = 0;
  int width = 0;     // cells of it inside the text area
  std::string name;  // the category name it jumps to
};

// One page as the window shows it: at most as many rows and characters as
// the text area holds (kHelpTextRows x kHelpTextCols in KELPDAY's window).
struct HelpPage {
  std::vector<std::string> rows;
  std::vector<HelpCrossRef> refs;
  bool last = true;  // no page follows this one
};

struct HelpPageStart {
  std::uint64_t offset = 0;
  int number = 0;  // the page found: the one asked for, or the last
};

class HelpFile {
 public:
  explicit HelpFile(HelpSource& source) : src_(source) {}

  // Whether the file begins with an index line ("*I" ... line feed).
  bool has_index();
  // Offset of the text of the first index entry with this number / name.
  std::optional<std::uint64_t> find_category(int number);
  std::optional<std::uint64_t> find_name(std::string_view name);
  // Every entry of the index, in file order (empty without an index line).
  std::vector<HelpIndexRecord> index();

  // The page whose first line is at offset, laid out for a text area of
  // rows x cols (rows and characters beyond it are cut).
  HelpPage read_page(std::uint64_t offset, int rows = kHelpTextRows, int cols = kHelpTextCols);
  // Start of page n of the text at category_start: the start of the last
  // page when the text has fewer pages, page 0 for n <= 0.
  HelpPageStart find_page(std::uint64_t category_start, int n);

 private:
  struct Line {
    std::string text;
    bool control_page = false;  // "*P" at the start of a line of the file
    bool control_end = false;   // "*E" at the start of a line of the file
  };
  // Reads the line (or 79-character piece of one) at pos_; false at the end.
  bool next_line(Line& line);
  int peek(std::uint64_t at);
  std::optional<std::uint64_t> index_start();
  template <typename Match>
  std::optional<std::uint64_t> find(Match match);

  HelpSource& src_;
  std::uint64_t pos_ = 0;
  bool at_line_start_ = true;
  // A small read-ahead window over the source.
  std::array<std::uint8_t, 512> buf_{};
  std::uint64_t buf_at_ = 0;
  std::size_t buf_len_ = 0;
};

}  // namespace kelpday
