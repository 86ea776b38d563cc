#include "manager/info_screens.h"

#include "common/error.h"
#include "kit/input.h"
#include "kit/window.h"

namespace kelpday {
namespace {

// Rows 0 to 24 and columns 2 to 77 leave 23 rows of 74 columns inside the border, enough for lines
// of 72. The program ends with code 3 when the window cannot be opened.
void show_info(const std::string& text) {
  if (kit::window_open(0, 2, 24, 77, 2, 0x1e, 0x17) == 0) error_exit(3);
  kit::window_puts(text);
  kit::read_key();
  kit::window_close();
}

}  // namespace

std::string fill_paragraphs(const std::vector<std::string_view>& paragraphs) {
  std::vector<std::string> lines;
  for (std::string_view p : paragraphs) {
    std::string line(kInfoIndent, ' ');
    bool line_has_word = false;
    while (!p.empty()) {
      const std::size_t space = p.find(' ');
      std::string_view word = p.substr(0, space);
      p = space == std::string_view::npos ? std::string_view{} : p.substr(space + 1);
      // Blanks in a row, or at the start of a paragraph, give empty words; skipping them leaves
      // one blank between words.
      if (word.empty()) continue;
      // The added 1 is the blank before the word: a line of 72 plus a word of 4 would make 77, so
      // the word moves down. A line without a word takes the next one whatever its length, so a
      // word is never split.
      if (line_has_word && line.size() + 1 + word.size() > kInfoLineMax) {
        lines.push_back(line);
        line.clear();
        line_has_word = false;
      }
      if (line_has_word) line += ' ';
      line += word;
      line_has_word = true;
    }
    // A paragraph without words becomes a truly empty line, not one of eight blanks.
    lines.push_back(line_has_word ? line : std::string());
  }
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Breaks go between lines and not after the last, so the text does not end with an extra row.
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

// The terms of the LICENSE file.
std::string license_text() {
  return fill_paragraphs({
      "",
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one paragraph in two literals
      "KELPDAY 2.20 is free software under the MIT License. Copyright (c) The KELPDAY "
      "developers.",
      "",
      "Permission is hereby granted, free of charge, to any person obtaining a copy of this "
      "software and associated documentation files (the \"Software\"), to deal in the Software "
      "without restriction, including without limitation the rights to use, copy, modify, "
      "merge, publish, distribute, sublicense, and/or sell copies of the Software, and to "
      "permit persons to whom the Software is furnished to do so, subject to the following "
      "conditions:",
      "",
      "The above copyright notice and this permission notice shall be included in all copies "
      "or substantial portions of the Software.",
      "",
      "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, "
      "INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A "
      "PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT "
      "HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF "
      "CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE "
      "OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.",
  });
}

std::string program_text() {
  // Adjacent literals join into one paragraph and a comma starts the next, so a lost comma would
  // merge two. An empty entry gives a blank row, which counts towards the 23 rows available.
  return fill_paragraphs({
      "",
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one paragraph in two literals
      "KELPDAY maintains the display files of a Spitfire BBS, for its sysop. The BBS shows "
      "its callers text screens, its display files, each as a plain \".BBS\" file and a "
      "colour \".CLR\" file. You keep prepared versions of them in a data directory of "
      "KELPDAY's own, and KELPDAY puts them in place on a schedule, in four ways:",
      "",
      "Rotating display files: numbered alternatives take turns as the display file, every "
      "so many days, on one day of the week, or on every run.",
      "",
      "Moving display files online: on a month and day, the prepared files are moved onto "
      "the display files.",
      "",
      "Copying display files online: on a month and day, the prepared files are copied onto "
      "the display files and stay in the data directory.",
      "",
      "Deleting display files offline: on a month and day, the display files are deleted.",
      "",
      "The documentation that comes with KELPDAY tells the details: how to name the "
      "prepared files, how each kind of record is filled in, and how to run the schedule "
      "every day.",
  });
}

std::string version_text() {
  return fill_paragraphs({
      "",
      "KELPDAY version 2.20a. This is a test version.",
      "",
      // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one paragraph in two literals
      "When it is released, version 2.20 will be the sixth release of KELPDAY. The "
      "documentation lists the changes made since version 1.00.",
      "",
      "Thanks to the sysops who tested KELPDAY and suggested the changes that made it what "
      "it is.",
  });
}

void license_screen() { show_info(license_text()); }
void program_screen() { show_info(program_text()); }
void version_screen() { show_info(version_text()); }

}  // namespace kelpday
