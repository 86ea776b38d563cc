#include "manager/info_screens.h"

#include <gtest/gtest.h>

#include "kit/window.h"
#include "manager/manager_fixture.h"

namespace kelpday {
namespace {

using testing::lines_of;

TEST(FillParagraphs, IndentsAndFills) {
  // Thirteen words of four letters, twelve blanks between them and the indent of 8 make exactly 72
  // characters, so the fourteenth word goes to the next line.
  const std::string words = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn";
  struct Case {
    std::vector<std::string_view> paragraphs;
    std::string text;
  } cases[] = {
      {{"one two"}, "        one two"},
      {{"", "x"}, "\n        x"},
      {{"a  b "}, "        a b"},
      {{words}, "        aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm\nnnnn"},
      {{"p", "q"}, "        p\n        q"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_paragraphs(c.paragraphs), c.text);
}

TEST(InfoTexts, FitTheScreenInIndentedParagraphs) {
  for (const std::string& text : {license_text(), program_text(), version_text()}) {
    const std::vector<std::string> lines = lines_of(text);
    EXPECT_LE(lines.size(), 23u);  // the window's interior
    // Set again by each empty line. Paragraphs must therefore be separated by one, since an
    // indented line directly after text fails the check for continuation lines.
    bool paragraph_start = true;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), kInfoLineMax) << line;
      if (line.empty()) {
        paragraph_start = true;
        continue;
      }
      if (paragraph_start) {
        // Together with the next check this demands exactly eight blanks, no more and no fewer.
        EXPECT_EQ(line.substr(0, 9), std::string(8, ' ') + line[8]) << line;
        EXPECT_NE(line[8], ' ') << line;
      } else {
        EXPECT_NE(line[0], ' ') << line;
      }
      paragraph_start = false;
    }
  }
}

TEST(InfoTexts, SayWhatTheyAreFor) {
  const std::string license = license_text();
  for (const char* words : {"MIT License", "Permission is hereby granted", "WITHOUT WARRANTY",
                            "The above copyright notice"}) {
    EXPECT_NE(license.find(words), std::string::npos) << words;
  }
  const std::string program = program_text();
  for (const char* words :
       {"Spitfire", "Rotating", "Moving", "Copying", "Deleting", "documentation"})
    EXPECT_NE(program.find(words), std::string::npos) << words;
  const std::string version = version_text();
  for (const char* words : {"2.20a", "test version", "sixth", "1.00", "Thanks"})
    EXPECT_NE(version.find(words), std::string::npos) << words;
}

using InfoScreenTest = testing::ManagerTest;

TEST_F(InfoScreenTest, WindowTextAndOneKey) {
  struct Case {
    void (*screen)();
    std::string text;
  } cases[] = {{license_screen, license_text()},
               {program_screen, program_text()},
               {version_screen, version_text()}};
  for (const Case& c : cases) {
    keys_.then([&] {
      const kit::Window* w = kit::window_info();
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right), std::make_tuple(0, 2, 24, 77));
      EXPECT_EQ(w->border, 2);
      EXPECT_EQ(w->border_attr, 0x1e);
      EXPECT_EQ(w->attr, 0x17);
      const std::vector<std::string> lines = lines_of(c.text);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // Row 0 and column 2 hold the border, so line i of the text stands on row i + 1 from
        // column 3.
        EXPECT_EQ(screen_row(1 + static_cast<int>(i)).substr(3, lines[i].size()), lines[i]);
      }
      EXPECT_EQ(attr(2, 3), 0x17);
    });
    // An ordinary letter is enough to close the screen, and exactly one key is used.
    keys_.add('x');
    c.screen();
    EXPECT_TRUE(keys_.done());
    EXPECT_EQ(kit::window_count(), 0);
  }
}

}  // namespace
}  // namespace kelpday
