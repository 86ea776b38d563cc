// Hexadecimal digits: the value of one, and bytes written as two digits
// each and read back. The stored forms of the run state, the change journal
// and the history write bytes this way.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelpday {

enum class HexCase { upper, lower };

// The value of a digit (0-9, A-F, a-f); -1 for any other character.
int hex_value(char c);

// The digit of a value 0 to 15.
char hex_digit(unsigned value, HexCase letters);

// Appends two digits for each byte, the high half first.
void append_hex(std::string& out, std::span<const std::uint8_t> bytes, HexCase letters);
void append_hex(std::string& out, std::string_view bytes, HexCase letters);

// The bytes that append_hex wrote (digits of either case); nullopt for an
// odd count of characters or one that is no digit.
std::optional<std::string> bytes_from_hex(std::string_view hex);

}  // namespace kelpday
