#include "platform/terminal_filter.h"

#include "platform/code_page_437.h"
#include "platform/hex_digits.h"

namespace kelpday {
namespace {

constexpr unsigned char kEsc = 0x1B;

bool is_parameter(unsigned char b) { return (b >= '0' && b <= '9') || b == ';'; }

// The final bytes of the sequences that pass: SGR, CUU, CUD, CUF, CUB, CUP,
// HVP, ED, EL, and (without parameters) save and restore the cursor.
bool passes(unsigned char final_byte, bool has_parameters) {
  switch (final_byte) {
    case 'm':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'f':
    case 'J':
    case 'K':
      return true;
    case 's':
    case 'u':
      return !has_parameters;
    default:
      return false;
  }
}

void append_caret(unsigned char b, std::string& out) {
  out += '^';
  out += b == 0x7F ? '?' : static_cast<char>(b + 0x40);
}

}  // namespace

void TerminalFilter::ordinary(unsigned char b, std::string& out) const {
  if (b == '\r' || b == '\n' || b == '\t' || b == '\b' || (b >= 0x20 && b < 0x7F)) {
    out += static_cast<char>(b);
  } else if (utf8_) {
    if (b == 0x07 || b == 0x0C || b == kEsc) {
      append_caret(b, out);
    } else {
      append_utf8(out, cp437_glyph(b));
    }
  } else if (b < 0x20 || b == 0x7F) {
    append_caret(b, out);
  } else if (b < 0xA0) {
    out += '<';
    out += hex_digit(b >> 4, HexCase::upper);
    out += hex_digit(b, HexCase::upper);
    out += '>';
  } else {
    out += static_cast<char>(b);
  }
}

void TerminalFilter::show_pending(std::string& out) {
  for (const char c : pending_) ordinary(static_cast<unsigned char>(c), out);
  pending_.clear();
}

void TerminalFilter::feed(std::string_view bytes, std::string& out) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (pending_.size() == 1) {
      if (b == '[') {
        pending_ += c;
        continue;
      }
      if (b == '7' || b == '8') {
        out += pending_;
        out += c;
        pending_.clear();
        continue;
      }
      show_pending(out);
    } else if (!pending_.empty()) {
      if (is_parameter(b)) {
        // Room is kept for the final byte.
        if (pending_.size() + 2 <= kMaxSequenceBytes) {
          pending_ += c;
          continue;
        }
      } else if (passes(b, pending_.size() > 2)) {
        out += pending_;
        out += c;
        pending_.clear();
        continue;
      }
      show_pending(out);
    }
    if (b == kEsc) {
      pending_ = c;
    } else {
      ordinary(b, out);
    }
  }
}

void TerminalFilter::finish(std::string& out) { show_pending(out); }

std::string filter_for_terminal(std::string_view bytes, bool utf8) {
  TerminalFilter filter(utf8);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  filter.feed(bytes, out);
  filter.finish(out);
  return out;
}

}  // namespace kelpday
