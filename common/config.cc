#include "common/config.h"

#include <algorithm>
#include <cstring>

#include "platform/coding.h"
#include "platform/file.h"
#include "platform/replacement_file.h"

namespace kelpday {

ConfigRecord config;

namespace {
constexpr std::size_t kDisplayPathOffset = 0;
constexpr std::size_t kDataPathOffset = kConfigPathField;
constexpr std::size_t kLogOnOffset = 2 * kConfigPathField;
static_assert(kLogOnOffset + 2 == kConfigSize);
}  // namespace

std::array<std::uint8_t, kConfigSize> encode_config(const ConfigRecord& c) {
  std::array<std::uint8_t, kConfigSize> b{};
  std::memcpy(b.data() + kDisplayPathOffset, c.display_path.data(), kConfigPathField);
  std::memcpy(b.data() + kDataPathOffset, c.data_path.data(), kConfigPathField);
  put_u16le(b.data() + kLogOnOffset, c.log_on);
  return b;
}

ConfigRecord decode_config(const std::uint8_t* bytes) {
  ConfigRecord c;
  std::memcpy(c.display_path.data(), bytes + kDisplayPathOffset, kConfigPathField);
  std::memcpy(c.data_path.data(), bytes + kDataPathOffset, kConfigPathField);
  c.log_on = get_u16le(bytes + kLogOnOffset);
  return c;
}

std::string path_text(const std::array<char, kConfigPathField>& field) { return field_text(field); }

bool set_path_text(std::array<char, kConfigPathField>& field, std::string_view text) {
  if (text.size() > kConfigPathMax) return false;
  std::copy(text.begin(), text.end(), field.begin());
  field[text.size()] = '\0';
  return true;
}

IoResult<> config_read() {
  File f;
  if (!f.open(kConfigFileName, "rb")) return f.failure();
  // A short read leaves the bytes that came over what the buffer held.
  std::array<std::uint8_t, kConfigSize> bytes = encode_config(config);
  std::size_t got = f.read(bytes.data(), bytes.size());
  const IoFailure read_failure = f.failure();
  f.close();
  config = decode_config(bytes.data());
  if (got == kConfigSize) return {};
  if (read_failure.err != 0) return read_failure;
  return IoFailure{kConfigFileName, 0, "shorter than " + std::to_string(kConfigSize) + " bytes"};
}

IoResult<> config_write() {
  // The new file takes the old one's place only when it is complete, so a
  // failed write leaves the previous file (for KDYCVT, the legacy schedule).
  ReplacementFile f;
  if (!f.begin(kConfigFileName)) return f.failure();
  const std::array<std::uint8_t, kConfigSize> bytes = encode_config(config);
  if (f.write(bytes.data(), bytes.size()) != kConfigSize || !f.commit()) return f.failure();
  return {};
}

void normalize_path(std::string& path) {
  static constexpr std::string_view kWhite = " \t\n\v\f\r";
  std::size_t keep = path.find_last_not_of(kWhite);
  path.erase(keep == std::string::npos ? 0 : keep + 1);
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) return;
  // The separator the path already uses: a Linux path gets a slash.
  const std::size_t last = path.find_last_of("\\/");
  path += last != std::string::npos && path[last] == '/' ? '/' : '\\';
}

}  // namespace kelpday
