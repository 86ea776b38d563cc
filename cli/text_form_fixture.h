// Records for the tests of the schedule's text form, unit and end to end,
// built byte by byte so that the tests do not lean on the record codec they
// check.
#pragma once

#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "tests/tools/records.h"

namespace kelpday::testing {

struct Rec {
  std::string display, source;  // the 9 bytes of each field, NUL-padded
  std::uint16_t kind = 0, mode = 0, arg = 0, stamp_or_month = 0, day = 0, bbs_only = 0, count = 0,
                next = 0;
  std::string bytes() const {
    return field(display, 9) + field(source, 9) + u16(kind) + u16(mode) + u16(arg) +
           u16(stamp_or_month) + u16(day) + u16(bbs_only) + u16(count) + u16(next);
  }
};

// Bytes between a string and an array of the codecs.
template <typename Array>
Array to_array(const std::string& bytes) {
  Array a{};
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(a.size()), a.begin());
  return a;
}
template <typename Array>
std::string as_string(const Array& a) {
  return std::string(a.begin(), a.end());
}

// Records of every sort from a fixed seed: wholly random bytes, and records
// close to real ones (known and unknown kinds, names of awkward characters,
// bytes after a name's NUL, blank padding, no NUL at all).
class RecordGenerator {
 public:
  explicit RecordGenerator(std::uint32_t seed) : rng_(seed) {}

  // The 34 bytes of a record.
  std::string next() {
    if (pick(4) == 0) {
      std::string r(34, '\0');
      for (char& b : r) b = static_cast<char>(pick(256));
      return r;
    }
    static constexpr std::uint16_t kKinds[] = {0, 1, 1, 2, 3, 4, 5, 65535};
    Rec rec;
    rec.kind = kKinds[pick(std::size(kKinds))];
    rec.display = name();
    rec.source = name();
    std::uint16_t* numbers[] = {&rec.mode,  &rec.arg, &rec.stamp_or_month, &rec.day, &rec.bbs_only,
                                &rec.count, &rec.next};
    for (std::uint16_t* n : numbers) *n = number();
    return rec.bytes();
  }

 private:
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }

  std::uint16_t number() {
    switch (pick(4)) {
      case 0:
        return 0;
      case 1:
        return static_cast<std::uint16_t>(pick(3));
      case 2:
        return static_cast<std::uint16_t>(pick(40));
      default:
        return static_cast<std::uint16_t>(pick(65536));
    }
  }

  // The 9 bytes of a name field.
  std::string name() {
    static constexpr char kChars[] = "ABCWXYZ019_- .\\/:a\x01\x7f\x82\xe9\xff";
    std::string f(9, '\0');
    const std::size_t length = pick(10);  // 9: no NUL
    for (std::size_t i = 0; i < length; ++i) {
      f[i] = pick(3) == 0 ? kChars[pick(sizeof kChars - 1)] : static_cast<char>('A' + pick(26));
    }
    if (length < 8 && pick(4) == 0) {  // bytes left behind after the NUL
      for (std::size_t i = length + 1; i < 9; ++i)
        f[i] = pick(2) == 0 ? ' ' : static_cast<char>(pick(256));
    }
    return f;
  }

  std::mt19937 rng_;
};

}  // namespace kelpday::testing
