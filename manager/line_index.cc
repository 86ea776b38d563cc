#include "manager/line_index.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelpday {
namespace {

// Bytes a line can take in the file: 127 characters, and a carriage return
// before the line feed that text mode folds into it.
constexpr std::size_t kLineBytesMax = kViewerLineMax + 1;
constexpr std::size_t kReadChunk = 256 << 10;

// Where the line that starts at `p` ends (the offset of the next line),
// given the `avail` bytes from p, or 128 of them when there are more.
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
  std::vector<unsigned char> buf;
  try {
    buf.resize(kReadChunk);
    std::uint64_t base = 0;   // file offset of buf[0]
    std::uint64_t start = 0;  // where the current line starts
    bool cr_last = false;     // the byte before buf[0] was a carriage return
    while (true) {
      const std::size_t n = file.read(buf.data(), buf.size());
      if (n == 0) break;
      const unsigned char* p = buf.data();
      std::size_t i = 0;
#if defined(__SSE2__)
      // Line feeds 64 bytes at a time; the bits of a mask are their places.
      const __m128i lf_vec = _mm_set1_epi8('\n');
      auto lf_bits = [&](std::size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf_vec))));
      };
      for (; i + 64 <= n; i += 64) {
        std::uint64_t mask =
            lf_bits(i) | lf_bits(i + 16) << 16 | lf_bits(i + 32) << 32 | lf_bits(i + 48) << 48;
        while (mask != 0) {
          const std::size_t at = i + static_cast<std::size_t>(__builtin_ctzll(mask));
          if (base + at - start < kViewerLineMax) {  // short: fits whatever ends it
            push(start);
            start = base + at + 1;
          } else {
            end_line(start, base + at, at > 0 ? p[at - 1] == '\r' : cr_last);
          }
          mask &= mask - 1;
        }
      }
#endif
      for (; i < n; ++i) {
        if (p[i] == '\n') end_line(start, base + i, i > 0 ? p[i - 1] == '\r' : cr_last);
      }
      cr_last = p[n - 1] == '\r';
      base += n;
    }
    // The last line has no line feed: pieces of 127 characters to the end.
    while (start < base) {
      push(start);
      start += std::min<std::uint64_t>(kViewerLineMax, base - start);
    }
  } catch (const std::bad_alloc&) {
    clear();
    return false;
  }
  return true;
}

void LineIndex::start_group(std::uint64_t offset) {
  if (fill_ == kChunkSize) {
    chunks_.push_back(std::make_unique_for_overwrite<Chunk>());
    chunk_ = chunks_.back().get();
    fill_ = 0;
  }
  base_ = offset;
  chunk_->base[fill_ >> kGroupBits] = offset;
}

void LineIndex::clear() {
  std::vector<std::unique_ptr<Chunk>>().swap(chunks_);
  chunk_ = nullptr;
  fill_ = kChunkSize;
  size_ = 0;
}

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
