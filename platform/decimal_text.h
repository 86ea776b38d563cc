// Whole numbers written in decimal in this system's text (the run state,
// the history and its journal, the agenda): written without allocating,
// read back strictly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelpday {

// The value of a run of decimal digits and nothing else; nullopt for an
// empty text, any other character (a sign, a blank) or a value beyond
// 64 bits.
std::optional<std::uint64_t> decimal_value(std::string_view text);

// Appends the decimal digits of n.
void append_decimal(std::string& out, std::uint64_t n);

}  // namespace kelpday
