#include "help/help_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/help_fixture.h"

namespace kelpday {
namespace {

std::string build(const std::vector<testing::HelpFixtureTopic>& topics,
                  const std::string& index_line = "*I\n", bool end_record = true) {
  return testing::build_help_file(topics, index_line, end_record);
}

// src is declared before file because file keeps a reference to it: members are built in this
// order and destroyed in reverse.
struct Fixture {
  explicit Fixture(std::string bytes) : src(std::move(bytes)), file(src) {}
  MemoryHelpSource src;
  HelpFile file;
  HelpPage page(int number) {
    auto at = file.find_category(number);
    // A failed lookup comes back as a marker row, so the test fails on a comparison of rows
    // instead of reading an empty optional.
    return at ? file.read_page(*at) : HelpPage{{"<not found>"}, {}, true};
  }
};

TEST(HelpIndexRecord, EncodesLittleEndianFieldByField) {
  // The six number bytes all differ, so a swapped byte order or a shifted field shows. The offset
  // starts at 2 + 30 = 32.
  auto b = encode_help_index({0x0201, "Data", 0x06050403});
  std::vector<std::uint8_t> want(kHelpIndexRecordSize, 0);
  want[0] = 0x01;
  want[1] = 0x02;
  want[2] = 'D';
  want[3] = 'a';
  want[4] = 't';
  want[5] = 'a';
  want[32] = 0x03;
  want[33] = 0x04;
  want[34] = 0x05;
  want[35] = 0x06;
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.end()), want);
  HelpIndexRecord r = decode_help_index(b.data());
  EXPECT_EQ(r.category, 0x0201);
  EXPECT_EQ(r.name, "Data");
  EXPECT_EQ(r.offset, 0x06050403u);
}

TEST(HelpIndexRecord, NamesAreCutToTheirField) {
  // Of the 40 characters 29 are kept, so byte 2 + 29 = 31, the last of the name field, stays NUL.
  auto b = encode_help_index({-3, std::string(40, 'x'), 7});
  EXPECT_EQ(b[2 + kHelpNameMax], 0);
  EXPECT_EQ(decode_help_index(b.data()).name, std::string(kHelpNameMax, 'x'));
  EXPECT_EQ(decode_help_index(b.data()).category, -3);
  // A name that fills its whole field without a NUL is taken as it stands.
  for (std::size_t i = 0; i < kHelpNameSize; ++i) b[2 + i] = 'y';
  EXPECT_EQ(decode_help_index(b.data()).name, std::string(kHelpNameSize, 'y'));
}

TEST(HelpNames, FoldOnlyAsciiLetters) {
  EXPECT_TRUE(help_names_equal("View Log", "vIEW lOG"));
  EXPECT_FALSE(help_names_equal("View Log", "View Log "));
  EXPECT_FALSE(help_names_equal("[", "{"));        // 0x5B and 0x7B differ by the case bit
  EXPECT_FALSE(help_names_equal("\x84", "\x8e"));  // CP437 a-umlaut, A-umlaut
}

TEST(HelpFileRead, OnePageIsTheLastPage) {
  Fixture f(build({{7, "Config", "First line\nSecond line\n*E\nnot shown\n"}}));
  HelpPage p = f.page(7);
  EXPECT_EQ(p.rows, (std::vector<std::string>{"First line", "Second line"}));
  EXPECT_TRUE(p.refs.empty());
  EXPECT_TRUE(p.last);
  EXPECT_EQ(f.file.find_page(*f.file.find_category(7), 1).number, 0);
}

TEST(HelpFileRead, ThreePagesAndTheirStarts) {
  Fixture f(build({{9, "Data", "one\n*P\ntwo\n*P\nthree\n*E\n"}, {10, "View", "other\n*E\n"}}));
  std::uint64_t start = *f.file.find_category(9);
  struct Case {
    int asked;
    int got;
    const char* row;
    bool last;
  } cases[] = {{-1, 0, "one", false}, {0, 0, "one", false},  {1, 1, "two", false},
               {2, 2, "three", true}, {3, 2, "three", true}, {9, 2, "three", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    HelpPageStart s = f.file.find_page(start, c.asked);
    EXPECT_EQ(s.number, c.got);
    HelpPage p = f.file.read_page(s.offset);
    EXPECT_EQ(p.rows, std::vector<std::string>{c.row});
    EXPECT_EQ(p.last, c.last);
  }
}

TEST(HelpFileRead, CrossReferencesAndCarets) {
  // Carets that mark a reference take no cells: "See " fills columns 0 to 3, so Data starts at 4,
  // and File follows at 13. In ^x^^y^ the doubled caret is a caret within the name and does not
  // close it.
  Fixture f(build({{8, "Config", "See ^Data^ and ^File^.\nA ^^ caret, ^x^^y^ too\n*E\n"},
                   {9, "Data", "*E\n"},
                   {21, "File", "*E\n"}}));
  HelpPage p = f.page(8);
  EXPECT_EQ(p.rows, (std::vector<std::string>{"See Data and File.", "A ^ caret, x^y too"}));
  ASSERT_EQ(p.refs.size(), 3u);
  EXPECT_EQ(p.refs[0].row, 0);
  EXPECT_EQ(p.refs[0].col, 4);
  EXPECT_EQ(p.refs[0].width, 4);
  EXPECT_EQ(p.refs[0].name, "Data");
  EXPECT_EQ(p.refs[1].col, 13);
  EXPECT_EQ(p.refs[1].name, "File");
  EXPECT_EQ(p.refs[2].row, 1);
  EXPECT_EQ(p.refs[2].col, 11);
  EXPECT_EQ(p.refs[2].name, "x^y");
  // Names are found in another letter case; the first entry of a name wins.
  EXPECT_EQ(f.file.find_name("DATA"), f.file.find_category(9));
  EXPECT_EQ(f.file.find_name("file"), f.file.find_category(21));
  // The whole name must match; the beginning of "Data" is not enough.
  EXPECT_FALSE(f.file.find_name("Dat").has_value());
}

TEST(HelpFileRead, CarriageReturns) {
  // CR LF is a line end; a CR inside a line goes back to column 0.
  Fixture f(build({{7, "A", "abc\r\nxyz\rQ^R^\r\n*E\r\n"}}));
  HelpPage p = f.page(7);
  // After the return Q and R overwrite x and y while z stays, and the column of the reference
  // follows the output back, so R is at 1.
  EXPECT_EQ(p.rows, (std::vector<std::string>{"abc", "QRz"}));
  ASSERT_EQ(p.refs.size(), 1u);
  EXPECT_EQ(p.refs[0].col, 1);
}

TEST(HelpFileRead, LongLinesAndLongPages) {
  std::string l79(79, 'a');
  std::string l100 = std::string(79, 'b') + "*P and more";
  std::string many;
  for (int i = 0; i < 25; ++i) many += "row " + std::to_string(i) + (i == 22 ? " ^X^" : "") + "\n";
  Fixture f(build({{7, "A", l79 + "\r\n" + l100 + "\n*E\n"}, {8, "X", many + "*P\nnext\n"}}));
  HelpPage p = f.page(7);
  // A line of 79 characters is one row (cut to the 78 of the text area); a
  // longer one goes on in the next row, and a piece that starts with "*P"
  // there is text, not a page end.
  EXPECT_EQ(p.rows,
            (std::vector<std::string>{std::string(78, 'a'), std::string(78, 'b'), "*P and more"}));
  EXPECT_TRUE(p.last);

  p = f.page(8);
  EXPECT_EQ(p.rows.size(), static_cast<std::size_t>(kHelpTextRows));
  EXPECT_EQ(p.rows.back(), "row 19");
  EXPECT_TRUE(p.refs.empty());  // row 22 is cut
  EXPECT_FALSE(p.last);

  // A smaller text area cuts rows, characters and cross-references.
  Fixture h(build({{7, "A", "abcdefgh^Ref^\n0123456789^No^\nrow 3\n"}}));
  p = h.file.read_page(*h.file.find_category(7), 2, 10);
  EXPECT_EQ(p.rows, (std::vector<std::string>{"abcdefghRe", "0123456789"}));
  ASSERT_EQ(p.refs.size(), 1u);
  EXPECT_EQ(p.refs[0].col, 8);
  EXPECT_EQ(p.refs[0].width, 2);
  EXPECT_EQ(p.refs[0].name, "Ref");

  // A cross-reference that the split cuts in two shows as plain text.
  Fixture g(build({{7, "A", std::string(76, '.') + "^Far^\n"}}));
  p = g.page(7);
  EXPECT_EQ(p.rows, (std::vector<std::string>{std::string(76, '.') + "Fa", "r"}));
  EXPECT_TRUE(p.refs.empty());
}

TEST(HelpFileRead, MalformedFilesEndTheLookupOrThePage) {
  const std::string good = build({{7, "A", "text\n*E\n"}});
  std::string no_star_i = good;
  no_star_i[1] = 'X';
  std::string long_index_line =
      build({{7, "A", "text\n*E\n"}}, "*I" + std::string(200, '-') + "\n");
  struct Case {
    const char* what;
    std::string bytes;
    bool found;  // category 7
    std::vector<std::string> rows;
  } cases[] = {
      {"good", good, true, {"text"}},
      {"index line without *I", no_star_i, false, {}},
      {"index line without a line feed", "*I and nothing else", false, {}},
      {"empty file", "", false, {}},
      {"index line longer than 79", long_index_line, true, {"text"}},
      {"index without its end record",
       build({{7, "A", "text\n*E\n"}}, "*I\n", false),
       true,
       {"text"}},
      {"index cut short", good.substr(0, 3 + kHelpIndexRecordSize - 1), false, {}},
      {"text without *E", build({{7, "A", "one\ntwo"}}), true, {"one", "two"}},
      {"unclosed cross-reference", build({{7, "A", "see ^Data\n*E\n"}}), true, {"see Data"}},
      {"offset past the end", good.substr(0, 3 + 2 * kHelpIndexRecordSize), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(c.bytes);
    auto at = f.file.find_category(7);
    ASSERT_EQ(at.has_value(), c.found);
    EXPECT_FALSE(f.file.find_category(8).has_value());
    if (!at) continue;
    HelpPage p = f.file.read_page(*at);
    EXPECT_EQ(p.rows, c.rows);
    EXPECT_TRUE(p.refs.empty());
    EXPECT_TRUE(p.last);
  }
  // Offsets far past the end, including the largest below the end marker.
  Fixture f(good);
  for (std::uint64_t at : {std::uint64_t{1000}, std::uint64_t{0xFFFFFFFE}}) {
    EXPECT_TRUE(f.file.read_page(at).rows.empty());
    EXPECT_EQ(f.file.find_page(at, 3).number, 0);
  }
}

TEST(HelpFileRead, EveryTruncationIsSafe) {
  const std::string whole = build({{7, "Config", "a ^Data^\n*P\nb\n*E\n"}, {9, "Data", "c\n*E\n"}});
  // The index takes 3 + 3 * 36 = 111 bytes, but category 7 is found as soon as its own record is
  // whole, from n = 39. Up to n = 111 its offset therefore lies at or past the end.
  for (std::size_t n = 0; n <= whole.size(); ++n) {
    SCOPED_TRACE(n);
    Fixture f(whole.substr(0, n));
    for (int number : {7, 9}) {
      auto at = f.file.find_category(number);
      if (!at) continue;
      HelpPageStart s = f.file.find_page(*at, 5);
      EXPECT_LE(s.number, 1);
      HelpPage p = f.file.read_page(s.offset);
      EXPECT_LE(p.rows.size(), 2u);  // "b" and what is left of a cut "*E"
    }
  }
}

TEST(HelpFileRead, IndexListsEveryEntry) {
  Fixture f(build({{7, "A", ""}, {-1, "B", ""}}));
  auto all = f.file.index();
  ASSERT_EQ(all.size(), 2u);
  // -1 is an ordinary category number: the end record is known by its offset, and is not listed
  // itself.
  EXPECT_EQ(all[1].category, -1);
  EXPECT_EQ(all[1].name, "B");
  EXPECT_TRUE(f.file.has_index());
}

}  // namespace
}  // namespace kelpday
