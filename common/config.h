// The configuration file "KELPDAY.CFG": one 124-byte ConfigRecord.
//
// Offset Size Field
//      0   61 display_path  NUL-terminated, at most 60 characters, ends with '\'
//                           (or '/', in a path written with slashes)
//     61   61 data_path     NUL-terminated, at most 60 characters, ends as display_path
//    122    2 log_on        u16 LE: 1 log on, 0 off
// Bytes after a path's NUL carry no meaning and are kept as read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/io_failure.h"

namespace kelpday {

constexpr std::size_t kConfigPathField = 61;
constexpr std::size_t kConfigPathMax = kConfigPathField - 1;
constexpr std::size_t kConfigSize = 2 * kConfigPathField + 2;
static_assert(kConfigSize == 124);
constexpr const char* kConfigFileName = "KELPDAY.CFG";

struct ConfigRecord {
  std::array<char, kConfigPathField> display_path{};
  std::array<char, kConfigPathField> data_path{};
  std::uint16_t log_on = 0;
};

std::array<std::uint8_t, kConfigSize> encode_config(const ConfigRecord& c);
ConfigRecord decode_config(const std::uint8_t* bytes);

// The text of a path field, up to its NUL.
std::string path_text(const std::array<char, kConfigPathField>& field);
// Stores text and a NUL, leaving the bytes behind as they were. false (and no
// change) when the text does not fit.
bool set_path_text(std::array<char, kConfigPathField>& field, std::string_view text);

// The program's configuration buffer.
extern ConfigRecord config;

// Reads KELPDAY.CFG into config; fails when it is missing, cannot be read or
// is shorter than 124 bytes ("KELPDAY.CFG: shorter than 124 bytes"). A short
// read leaves the bytes that came over what the buffer held.
IoResult<> config_read();
// Replaces KELPDAY.CFG with config, or fails with the file's failure.
IoResult<> config_write();

// Trailing white space removed, one separator appended unless the path ends
// with one: the kind its last separator is ("/srv/bbs" gets '/'), else '\'.
// Letters keep their case.
void normalize_path(std::string& path);

}  // namespace kelpday
