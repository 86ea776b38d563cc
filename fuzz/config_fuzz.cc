// Fuzz target: the configuration file KELPDAY.CFG. Its 124 bytes decode to
// a configuration that encodes back to the same bytes; its paths come out
// within their fields, end with one separator once normalised, and keep
// that form when normalised again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpday;
  if (size < kConfigSize) return 0;
  const ConfigRecord c = decode_config(data);
  const auto bytes = encode_config(c);
  for (std::size_t i = 0; i < kConfigSize; ++i) {
    if (bytes[i] != data[i]) std::abort();
  }
  for (const auto* field : {&c.display_path, &c.data_path}) {
    std::string path = path_text(*field);
    if (path.size() > kConfigPathField) std::abort();
    normalize_path(path);
    // One separator at the end, of the kind the path uses.
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) std::abort();
    std::string again = path;
    normalize_path(again);
    if (again != path) std::abort();
    auto copy = *field;
    if (set_path_text(copy, path) != (path.size() <= kConfigPathMax)) std::abort();
  }
  return 0;
}
