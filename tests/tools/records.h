// Bytes of the system's files, built by hand so that the end-to-end tests
// do not share the programs' own codecs.
#pragma once

#include <cstdint>
#include <string>

namespace kelpday::testing {

inline std::string u16(std::uint16_t v) {
  return std::string{static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
}

// A text in a NUL-padded field of `size` bytes.
inline std::string field(const std::string& text, std::size_t size) {
  std::string f = text.substr(0, size);
  f.resize(size, '\0');
  return f;
}

// KELPDAY.CFG: the display and data directories in 61-byte fields, then
// the log switch.
inline std::string config_bytes(const std::string& display, const std::string& data,
                                std::uint16_t log_on) {
  return field(display, 61) + field(data, 61) + u16(log_on);
}

// A 34-byte schedule record from its fields, in the order they are stored:
// the names in 9 bytes each, then eight 16-bit numbers.
inline std::string record_bytes(const std::string& display, const std::string& source,
                                std::uint16_t kind, std::uint16_t mode, std::uint16_t arg,
                                std::uint16_t last_or_month, std::uint16_t day,
                                std::uint16_t bbs_only, std::uint16_t file_count,
                                std::uint16_t next_index) {
  return field(display, 9) + field(source, 9) + u16(kind) + u16(mode) + u16(arg) +
         u16(last_or_month) + u16(day) + u16(bbs_only) + u16(file_count) + u16(next_index);
}

// A 34-byte schedule record; the tag makes every record's bytes different.
inline std::string data_record(std::uint16_t kind, char tag) {
  return field(std::string(8, tag), 9) + field(std::string(1, tag), 9) + u16(kind) + u16(1) +
         u16(static_cast<std::uint16_t>(tag)) + u16(0xbeef) + u16(12) + u16(1) + u16(5) +
         u16(static_cast<std::uint16_t>(tag * 7));
}

struct Legacy {
  std::uint16_t type = 1;
  std::uint16_t file_count = 0;
  std::uint16_t next_index = 0;
  std::uint16_t bbs_only = 0;
  std::string source_name;
  std::string display_path;
  signed char on_day = 0, on_month = 0;
  std::string display_name;
  signed char off_day = 0, off_month = 0;

  std::string bytes() const {
    return u16(type) + u16(file_count) + u16(next_index) + u16(bbs_only) + field(source_name, 9) +
           field(display_path, 40) + static_cast<char>(on_day) + static_cast<char>(on_month) +
           field(display_name, 9) + static_cast<char>(off_day) + static_cast<char>(off_month);
  }
};

}  // namespace kelpday::testing
