// Fuzz target: the terminal key decoder. Whatever bytes arrive, decoding
// them key by key consumes every byte, each step at least one and never
// more than there are (each prefix is decoded from a buffer of exactly its
// size, so a read past it is caught); a step that waits for more bytes
// takes none and decodes once no more come; and a key decoded from the
// bytes so far stays the same key when more bytes follow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "kit/key_decode.h"

namespace {

using kelpday::kit::decode_key;
using kelpday::kit::Decoded;

bool same(const Decoded& a, const Decoded& b) {
  if (a.kind != b.kind || a.used != b.used) return false;
  if (a.kind != Decoded::kEvent) return true;
  return a.event.key == b.event.key && a.event.mouse == b.event.mouse &&
         a.event.button == b.event.button && a.event.row == b.event.row &&
         a.event.col == b.event.col;
}

// The bytes decoded from a buffer that holds them and nothing more.
Decoded decode_alone(std::string_view bytes, bool at_end) {
  const auto copy = std::make_unique<char[]>(bytes.size());
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  return decode_key(std::string_view(copy.get(), bytes.size()), at_end);
}

void check_step(std::string_view bytes, const Decoded& d, bool at_end) {
  if (d.kind == Decoded::kPartial) {
    if (at_end || d.used != 0) std::abort();
    return;
  }
  if (d.used < 1 || d.used > bytes.size()) std::abort();
  // Ctrl-Break (key 0) comes from Ctrl-C alone.
  const bool ctrl_break = d.kind == Decoded::kEvent && !d.event.mouse && d.event.key == 0;
  if (ctrl_break != (d.kind == Decoded::kEvent && !d.event.mouse && bytes[0] == '\x03'))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;
  while (at < size) {
    const std::string_view rest = input.substr(at);
    const Decoded waiting = decode_key(rest, false);
    check_step(rest, waiting, false);
    const Decoded ended = decode_key(rest, true);
    check_step(rest, ended, true);
    if (waiting.kind != Decoded::kPartial && !same(waiting, ended)) std::abort();
    // The bytes as they may have arrived: a decision on fewer of them holds.
    const std::size_t longest = std::min<std::size_t>(rest.size(), 24);
    for (std::size_t n = 1; n <= longest; ++n) {
      const Decoded early = decode_alone(rest.substr(0, n), false);
      check_step(rest.substr(0, n), early, false);
      if (early.kind != Decoded::kPartial && !same(early, waiting)) std::abort();
      check_step(rest.substr(0, n), decode_alone(rest.substr(0, n), true), true);
    }
    const Decoded taken = waiting.kind == Decoded::kPartial ? ended : waiting;
    at += taken.used;
  }
  if (at != size) std::abort();
  return 0;
}
