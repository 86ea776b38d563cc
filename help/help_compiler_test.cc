#include "help/help_compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/help_file.h"

namespace kelpday {
namespace {

std::string rows_of(int n, const std::string& text) {
  std::string s;
  for (int i = 0; i < n; ++i) s += text + "\n";
  return s;
}

// Covers dropped blank lines and trailing blanks, a doubled caret, a reference to a later topic
// (Data), and one to an earlier topic in different case (config).
TEST(HelpCompiler, OutputReadsBackPageByPage) {
  const char* source =
      "@note The index follows the order of the topics.\n"
      "@topic 8 Config\n"
      "\n"
      "The ^Data^ menu, a caret ^^.   \n"
      "\n"
      "@page\n"
      "Second page\n"
      "@topic 9 Data\n"
      "Back to ^config^.\n";
  HelpCompileResult r = compile_help(source, "t.txt");
  // The message is evaluated only when the assertion fails, so errors[0] is not touched on an
  // empty list.
  ASSERT_TRUE(r.ok()) << r.errors[0];
  MemoryHelpSource src(r.bytes);
  HelpFile f(src);
  ASSERT_EQ(f.index().size(), 2u);
  EXPECT_EQ(f.index()[0].name, "Config");

  std::uint64_t start = *f.find_category(8);
  HelpPage p = f.read_page(start);
  EXPECT_EQ(p.rows, std::vector<std::string>{"The Data menu, a caret ^."});
  ASSERT_EQ(p.refs.size(), 1u);
  EXPECT_EQ(p.refs[0].name, "Data");
  EXPECT_FALSE(p.last);
  // Page numbers count from 0, so 1 asks for the second page.
  HelpPageStart s = f.find_page(start, 1);
  EXPECT_EQ(s.number, 1);
  p = f.read_page(s.offset);
  EXPECT_EQ(p.rows, std::vector<std::string>{"Second page"});
  EXPECT_TRUE(p.last);

  p = f.read_page(*f.find_category(9));
  EXPECT_EQ(p.rows, std::vector<std::string>{"Back to config."});
  EXPECT_EQ(f.find_name(p.refs.at(0).name), f.find_category(8));
  // DOS line ends throughout.
  EXPECT_EQ(r.bytes.substr(0, 2), "*I");
  EXPECT_NE(r.bytes.find("Second page\r\n*E\r\n"), std::string::npos);
}

// A page of exactly the permitted rows and columns must pass. The second topic puts a doubled
// caret right before a reference: its 79 characters take only 76 columns, 74 + 1 + 1.
TEST(HelpCompiler, FullPagesPass) {
  std::string full = "@topic 7 A\n" + rows_of(kHelpTextRows, std::string(kHelpTextCols, 'x')) +
                     "@topic 8 B\n" + rows_of(1, std::string(kHelpTextCols - 4, 'y') + "^^^A^");
  HelpCompileResult r = compile_help(full, "t.txt");
  EXPECT_TRUE(r.ok()) << r.errors[0];
}

TEST(HelpCompiler, RefusesWhatWouldNotShowAsWritten) {
  struct Case {
    std::string source;
    std::string error;
  } cases[] = {
      {"@topic 7 A\n" + rows_of(kHelpTextRows + 1, "row"),
       "t.txt:22: page has 21 rows, more than 20"},
      {"@topic 7 A\n" + std::string(kHelpTextCols + 1, 'x') + "\n",
       "t.txt:2: line is 79 columns wide, more than 78"},
      {"@topic 7 A\nsee ^B\n", "t.txt:2: cross-reference does not close on its line"},
      {"@topic 7 A\nsee ^Nowhere^\n", "t.txt:2: cross-reference ^Nowhere^ names no topic"},
      {"@topic 7 A\n*Page\n", "t.txt:2: a text line cannot begin with *P or *E"},
      {"@topic 7 A\nx\n@topic 7 B\ny\n", "t.txt:3: category 7 already defined at line 1"},
      {"@topic 7 A\nx\n@topic 8 a\ny\n", "t.txt:3: topic name \"a\" already used at line 1"},
      {"@topic 7 " + std::string(kHelpNameMax + 1, 'n') + "\nx\n",
       "t.txt:1: topic name longer than 29 characters"},
      {"@topic x A\nx\n", "t.txt:1: @topic needs a category number from -32768 to 32767"},
      {"@topic 40000 A\nx\n", "t.txt:1: @topic needs a category number from -32768 to 32767"},
      {"@topic 7\nx\n", "t.txt:1: @topic needs a name after its number"},
      {"@topic 7 A\n\n@page\nx\n", "t.txt:3: page without text"},
      {"@topic 7 A\nx\n@page\n", "t.txt:3: page without text"},
      {"@topic 7 A\na\tb\n", "t.txt:2: tab character (use blanks)"},
      {"@topic 7 A\ncaf\xc3\xa9\n", "t.txt:2: character that is not printable ASCII"},
      {"intro\n@topic 7 A\nx\n", "t.txt:1: text before the first @topic"},
      {"@topics 7 A\n", "t.txt:1: unknown directive @topics"},
      {"", "t.txt:0: no @topic in the source"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    HelpCompileResult r = compile_help(c.source, "t.txt");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.errors[0], c.error);
    EXPECT_TRUE(r.bytes.empty());
  }
}

// In "a^^^b^" the a, the doubled caret and the b take one column each, giving 3; a lone caret
// takes none.
TEST(HelpCompiler, ShownWidth) {
  struct Case {
    const char* line;
    int width;
  } cases[] = {{"", 0}, {"abc", 3}, {"^abc^", 3}, {"^^", 1}, {"a^^^b^", 3}, {"^", 0}};
  for (const Case& c : cases) EXPECT_EQ(help_shown_width(c.line), c.width) << c.line;
}

}  // namespace
}  // namespace kelpday
