// The shipped help file: every category that the manager sets has a text
// that the help window can show, and every cross-reference in it leads
// somewhere.
#include <gtest/gtest.h>

#include <string>

#include "help/help_file.h"
#include "help/help_fixture.h"

namespace kelpday {
namespace {

std::string page_text(const HelpPage& p) {
  std::string all;
  for (const std::string& r : p.rows) all += r + "\n";
  return all;
}

TEST(ShippedHelp, EveryCategoryHasItsText) {
  MemoryHelpSource src(testing::read_whole_file(KELPDAY_HELP_FILE));
  HelpFile file(src);
  ASSERT_TRUE(file.has_index()) << KELPDAY_HELP_FILE;
  // Each category and a phrase its first page must hold, so that a text
  // filed under the wrong number shows.
  struct Case {
    int category;
    const char* phrase;
  } cases[] = {
      {7, "Spitfire Display Path"},
      {8, "Config"},
      {9, "Data menu"},
      {10, "Grey +"},
      {11, "Edit"},
      {12, "Rotation Type"},
      {13, "Move Online"},
      {14, "Copy Online"},
      {15, "Delete Offline"},
      {16, "KELPDAY_PRINTER"},
      {17, "Add"},
      {18, "deleted"},
      {19, "License"},
      {21, "File menu"},
      {22, "schedule"},
      {23, "KDYPACK"},
      {24, "KELPDAY.LOG"},
      {25, "Ends KELPDAY"},
      {26, "callers will see"},
      {27, "KELPDAY.HIS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    auto at = file.find_category(c.category);
    ASSERT_TRUE(at.has_value());
    HelpPage first = file.read_page(*at);
    EXPECT_NE(page_text(first).find(c.phrase), std::string::npos) << page_text(first);
  }
}

TEST(ShippedHelp, EveryPageShowsAndEveryReferenceLeadsSomewhere) {
  MemoryHelpSource src(testing::read_whole_file(KELPDAY_HELP_FILE));
  HelpFile file(src);
  auto index = file.index();
  ASSERT_GE(index.size(), 18u);
  for (const HelpIndexRecord& topic : index) {
    SCOPED_TRACE(topic.name);
    for (int n = 0;; ++n) {
      HelpPageStart s = file.find_page(topic.offset, n);
      ASSERT_EQ(s.number, n);
      HelpPage p = file.read_page(s.offset);
      EXPECT_FALSE(p.rows.empty());
      for (const HelpCrossRef& r : p.refs) {
        EXPECT_TRUE(file.find_name(r.name).has_value()) << r.name;
        EXPECT_EQ(r.width, static_cast<int>(r.name.size())) << r.name;
      }
      if (p.last) break;
    }
  }
}

TEST(ShippedHelp, NamesTheSecondHelpKey) {
  MemoryHelpSource src(testing::read_whole_file(KELPDAY_HELP_FILE));
  HelpFile file(src);
  auto at = file.find_name("Using Help");
  ASSERT_TRUE(at.has_value());
  EXPECT_NE(page_text(file.read_page(*at)).find("Ctrl-\\"), std::string::npos);
}

}  // namespace
}  // namespace kelpday
