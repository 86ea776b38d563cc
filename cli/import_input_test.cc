/*
 * Drives ImportInput with readers made of lambdas, so a test chooses the size of the reads and the
 * moment of a failure. lines_of() turns a whole run into a list of strings, which the table test
 * compares for several read sizes. The last test counts the bytes handed over instead, as its
 * input has no end.
 */
#include "cli/import_input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace kelpday {
namespace {

// What ImportInput gives for an input handed over in reads of at most
// `chunk` bytes, the last read failing with EIO when `fails`: each line, then
// "<end>", "<too long N>" or "<failed>".
std::vector<std::string> lines_of(const std::string& text, std::size_t chunk, bool fails = false) {
  std::size_t at = 0;
  ImportInput input([&](char* buf, std::size_t n, int& err) -> long {
    if (at == text.size() && fails) {
      err = EIO;
      return -1;
    }
    // This is 0 once the text is used up, which ImportInput takes as the end of the input.
    const std::size_t take = std::min({n, chunk, text.size() - at});
    text.copy(buf, take, at);
    at += take;
    return static_cast<long>(take);
  });
  std::vector<std::string> seen;
  std::string_view line;
  for (;;) {
    switch (input.next(line)) {
      case ImportInput::Next::line:
        seen.emplace_back(line);
        // This goes on with the for loop, while a break leaves only the switch and so reaches the
        // return below it.
        continue;
      case ImportInput::Next::end:
        seen.emplace_back("<end>");
        break;
      case ImportInput::Next::too_long:
        seen.push_back("<too long " + std::to_string(input.line_number()) + ">");
        break;
      case ImportInput::Next::failed:
        seen.push_back(input.error() == EIO ? "<failed>" : "<failed, wrong errno>");
        break;
    }
    return seen;
  }
}

using Lines = std::vector<std::string>;

TEST(ImportInput, LinesInAnyReadSizes) {
  const std::string bom(kByteOrderMark);
  const std::string longest(kMaxImportLine, 'x');
  struct Case {
    std::string text;
    Lines expected;
  };
  const Case cases[] = {
      {"", {"<end>"}},
      {"a\nbc\n", {"a", "bc", "<end>"}},
      {"a\n\nlast", {"a", "", "last", "<end>"}},
      // The mark opens the input only; a later one stays in its line.
      {bom + "a\n" + bom + "b\n", {"a", bom + "b", "<end>"}},
      {bom + bom + "a", {bom + "a", "<end>"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3), "<end>"}},
      {longest + "\nnext", {longest, "next", "<end>"}},
      {"ok\n" + longest + "y\nnever read", {"ok", "<too long 2>"}},
      {"ok\n" + longest + "y", {"ok", "<too long 2>"}},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      // In reads of one byte the inputs around kMaxImportLine would take over 65,000 calls each;
      // reads of 7 still split them.
      if (chunk == 1 && c.text.size() > 1000) continue;
      EXPECT_EQ(lines_of(c.text, chunk), c.expected)
          << "input of " << c.text.size() << " bytes in reads of " << chunk;
    }
  }
}

TEST(ImportInput, AFailedReadIsNotTheEnd) {
  EXPECT_EQ(lines_of("", 100, true), Lines{"<failed>"});
  // The unfinished "two" is not given out: with a failed read nobody knows whether the line goes
  // on.
  EXPECT_EQ(lines_of("one\ntwo", 100, true), (Lines{"one", "<failed>"}));
  EXPECT_EQ(lines_of("one\ntwo\n", 3, true), (Lines{"one", "two", "<failed>"}));
}

TEST(ImportInput, AnEndlessLineIsStoppedWithoutReadingOn) {
  std::size_t read = 0;
  ImportInput zeros([&](char* buf, std::size_t n, int&) -> long {
    std::fill(buf, buf + n, '\0');
    read += n;
    return static_cast<long>(n);
  });
  std::string_view line;
  EXPECT_EQ(zeros.next(line), ImportInput::Next::too_long);
  // The first block is exactly as long as the limit allows, so one more is read before the line is
  // over it: 2 * 65536 bytes in all, within this bound.
  EXPECT_LE(read, 3 * kMaxImportLine);
}

}  // namespace
}  // namespace kelpday
