// The help compiler: plain-text help source in, "KELPDAY.HLP" bytes out.
//
// The source is lines of text with a few directives, each at the start of a
// line:
//
//   @topic 12 Rotate Form     starts the text of category 12, named
//                             "Rotate Form" in the index (cross-references
//                             use the name)
//   @page                     ends a page; the next one begins after it
//   @note anything            a remark for the writer, not compiled
//
// Every other line is help text: printable ASCII, no tabs, with ^Name^ for
// a cross-reference and ^^ for a caret. Blank lines at the start and end of
// a page are dropped; trailing blanks are dropped.
//
// The compiler refuses a source whose help would not show as written: a
// page of more than 20 rows or a row wider than 78 columns, a
// cross-reference that does not close or names no topic, a text line that
// the reader would take for a control line ("*P", "*E"), duplicate numbers
// or names, names longer than 29 characters, topics or pages without text.
//
// The output: "*I" index line, the index records in source order, the end
// record, then each topic's pages separated by "*P" and ended by "*E".
// Lines end with CR LF, as DOS text does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelpday {

struct HelpTopic {
  int number = 0;
  std::string name;
  std::vector<std::vector<std::string>> pages;  // lines as written, markers kept
  int line = 0;                                 // where the topic starts in the source
};

struct HelpCompileResult {
  std::vector<HelpTopic> topics;
  std::string bytes;                // the help file; empty when errors is not
  std::vector<std::string> errors;  // "SOURCE:LINE: what is wrong"
  bool ok() const { return errors.empty(); }
};

HelpCompileResult compile_help(std::string_view source, std::string_view source_name);

// Columns a text line takes on the screen: markers take none, ^^ one.
int help_shown_width(std::string_view line);

}  // namespace kelpday
