// The three information screens of the Info menu: License, Program and
// Version. Each fills the screen's height with its text and waits for one
// key (keys typed ahead count).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelpday {

// Widest line of the screens' texts, and the indent of a paragraph.
constexpr std::size_t kInfoLineMax = 72;
constexpr std::size_t kInfoIndent = 8;

// Paragraphs set as the screens show them: each begins with eight blanks,
// words are filled into lines of at most 72 characters, and an empty
// paragraph is an empty line. Lines are joined by '\n'.
std::string fill_paragraphs(const std::vector<std::string_view>& paragraphs);

std::string license_text();
std::string program_text();
std::string version_text();

void license_screen();
void program_screen();
void version_screen();

}  // namespace kelpday
