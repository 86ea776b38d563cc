#include "manager/line_index.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace kelpday {
namespace {

// Bytes a line can take in the file: 127 characters, and a carriage return
// before the line feed that text mode folds into it.
constexpr std::size_t kLineBytesMax = kViewerLineMax + 1;
constexpr std::size_t kReadChunk = 1 << 20;

// Where the line that starts at `p` ends (the offset of the next line),
// given `avail` bytes from p of which at least min(avail, 128) are there.
std::size_t line_length(const char* p, std::size_t avail) {
  const std::size_t look = std::min(avail, kLineBytesMax);
  const void* lf = std::memchr(p, '\n', look);
  if (lf == nullptr) return std::min(avail, kViewerLineMax);
  const std::size_t before = static_cast<std::size_t>(static_cast<const char*>(lf) - p);
  const bool cr = before > 0 && p[before - 1] == '\r';
  const std::size_t chars = before - (cr ? 1 : 0) + 1;
  return chars <= kViewerLineMax ? before + 1 : kViewerLineMax;
}

}  // namespace

bool LineIndex::build(File& file) {
  clear();
  if (!file.seek(0)) return true;
  std::vector<char> buf;
  try {
    buf.resize(kReadChunk);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::uint64_t base = 0;  // file offset of buf[0]
  std::size_t have = 0;    // bytes in buf
  std::size_t pos = 0;     // start of the current line in buf
  bool at_end = false;
  try {
    while (true) {
      if (!at_end && have - pos < kLineBytesMax) {
        std::memmove(buf.data(), buf.data() + pos, have - pos);
        base += pos;
        have -= pos;
        pos = 0;
        while (have < buf.size()) {
          std::size_t n = file.read(buf.data() + have, buf.size() - have);
          if (n == 0) {
            at_end = true;
            break;
          }
          have += n;
        }
      }
      if (pos >= have) break;
      offsets_.push_back(base + pos);
      pos += line_length(buf.data() + pos, have - pos);
    }
  } catch (const std::bad_alloc&) {
    clear();
    return false;
  }
  return true;
}

void LineIndex::clear() { std::deque<std::uint64_t>().swap(offsets_); }

std::string read_line_at(File& file, std::uint64_t offset) {
  char buf[kLineBytesMax];
  if (!file.seek(offset)) return {};
  std::size_t n = 0;
  while (n < sizeof buf) {
    std::size_t got = file.read(buf + n, sizeof buf - n);
    if (got == 0) break;
    n += got;
  }
  std::size_t len = line_length(buf, n);
  std::string line(buf, len);
  if (len >= 2 && line[len - 1] == '\n' && line[len - 2] == '\r') line.erase(len - 2, 1);
  return line;
}

std::string shown_text(std::string line, std::size_t width) {
  std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  for (std::size_t i = line.size(); i > 0; --i) {
    if (static_cast<unsigned char>(line[i - 1]) < 0x20) {
      line.resize(i - 1);
      break;
    }
  }
  if (line.size() > width) line.resize(width);
  return line;
}

}  // namespace kelpday
