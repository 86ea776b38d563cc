#include "kit/picklist.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "kit/input.h"
#include "kit/kit_test_fixture.h"
#include "kit/window.h"

namespace kelpday::kit {
namespace {

class PickListTest : public KitTest {
 protected:
  // The record picker: lines "000  File: NAME" in rows 1-22 from column 28.
  PickList records(int count) {
    PickList p{.top = 1,
               .left = 28,
               .bottom = 22,
               .right = -1,
               .border = 2,
               .border_attr = 0x71,
               .attr = 0x17,
               .bar_attr = 0x71,
               .start = 1};
    for (int i = 0; i < count; ++i) {
      char line[32];
      std::snprintf(line, sizeof line, "%3.3d  File: NEWS%d", i, i % 10);
      p.entries.push_back(line);
    }
    return p;
  }
  PickList kinds() {
    return PickList{.top = 12,
                    .left = 35,
                    .bottom = 17,
                    .right = -1,
                    .border = 2,
                    .border_attr = 0x71,
                    .attr = 0x70,
                    .bar_attr = 0x07,
                    .entries = {"Rotate", "Move", "Copy", "Delete"},
                    .start = 1,
                    .open_action = [] { window_shadow(); }};
  }
};

TEST_F(PickListTest, RightEdgeFitsTheLongestEntry) {
  EXPECT_EQ(pick_list_right(kinds()), 42);
  PickList p = kinds();
  p.border = 5;
  EXPECT_EQ(pick_list_right(p), 40);
}

TEST_F(PickListTest, DrawnWithItsAttributesAndShadow) {
  std::vector<bool> seen;
  set_help_display([&] {
    seen.push_back(screen().has(12, 35, "\xD6\xC4\xC4\xC4\xC4\xC4\xC4\xB7", 0x71));
    seen.push_back(screen().has(13, 36, "Rotate", 0x70));
    seen.push_back(screen().has(14, 36, "Move  ", 0x07));
    seen.push_back(screen().attr(13, 43) == 0x70);  // the shadow
  });
  help_define({.hot_key = kKeyF1});
  keys.add({kKeyF1, kKeyEnter});
  EXPECT_EQ(pick_list(kinds()), 1);
  EXPECT_EQ(seen, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(window_count(), 0);
}

TEST_F(PickListTest, KeysThatMoveAndChoose) {
  struct Case {
    std::vector<Key> keys;
    int chosen;
  } cases[] = {
      {{kKeyEnter}, 1},
      {{kKeyEsc}, -1},
      {{kKeyUp, kKeyUp, kKeyEnter}, 0},  // stops at the top
      {{kKeyEnd, kKeyDown, kKeyEnter}, 3},
      {{kKeyHome, kKeyEnter}, 0},
      {{bios_char_key('d'), kKeyEnter}, 3},  // first letter, either case
      {{bios_char_key('C'), kKeyEnter}, 2},
      {{bios_char_key('z'), kKeyEnter}, 1},  // no entry: stays
  };
  for (const Case& c : cases) {
    for (Key k : c.keys) keys.add(k);
    EXPECT_EQ(pick_list(kinds()), c.chosen);
  }
}

TEST_F(PickListTest, FirstLetterGoesToTheNextEntryWithIt) {
  PickList p{.top = 0,
             .left = 0,
             .bottom = 6,
             .right = -1,
             .border = 0,
             .entries = {"apple", "banana", "avocado", "cherry", "apricot"}};
  keys.add({bios_char_key('a'), bios_char_key('a'), bios_char_key('a'), kKeyEnter});
  EXPECT_EQ(pick_list(p), 0) << "avocado, apricot, then around to apple";
}

TEST_F(PickListTest, LongerThanItsWindowScrolls) {
  // 20 rows inside; 30 records. PgDn from 1 goes to 21, the view scrolls.
  std::vector<std::string> top_rows;
  help_define({.hot_key = kKeyF1});
  set_help_display([&] { top_rows.push_back(text(2, 29, 3) + "/" + text(21, 29, 3)); });
  // Page Down takes the bar from 1 to 21 and first to 2; End takes them to 29 and 10. The two Page
  // Ups give 9, then 9 - 20 clamped to 0, so the last view is 0 to 19.
  keys.add({kKeyPgDn, kKeyF1, kKeyEnd, kKeyF1, kKeyPgUp, kKeyPgUp, kKeyF1, kKeyEnter});
  EXPECT_EQ(pick_list(records(30)), 0);
  EXPECT_EQ(top_rows, (std::vector<std::string>{"002/021", "010/029", "000/019"}));
}

TEST_F(PickListTest, PageKeysAtTheEndsStopOnTheLastAndFirstEntry) {
  // 20 rows inside. Page Down within the last screenful goes to the last
  // entry, and Enter chooses the entry the bar is on, which is in view.
  struct Case {
    int count;
    std::vector<Key> keys;
    int chosen;
    const char* rows;  // first and last row in view when Enter is pressed
  } cases[] = {
      {30, {kKeyPgDn, kKeyPgDn, kKeyEnter}, 29, "010/029"},
      {30, {kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyEnter}, 29, "010/029"},
      {30, {kKeyEnd, kKeyPgDn, kKeyEnter}, 29, "010/029"},
      {30, {kKeyPgDn, kKeyPgDn, kKeyPgUp, kKeyPgUp, kKeyPgUp, kKeyEnter}, 0, "000/019"},
      {21, {kKeyPgDn, kKeyEnter}, 20, "001/020"},
      {4, {kKeyPgDn, kKeyEnter}, 3, "003/   "},
      {4, {kKeyPgDn, kKeyPgUp, kKeyEnter}, 0, "000/   "},
  };
  help_define({.hot_key = kKeyF1});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.count << " entries, case of " << c.keys.size() << " keys");
    std::string rows;
    std::string bar;
    set_help_display([&] {
      rows = text(2, 29, 3) + "/" + text(21, 29, 3);
      for (int r = 2; r <= 21; ++r) {
        if (screen().attr(r, 29) == 0x71) bar = text(r, 29, 3);
      }
    });
    for (std::size_t i = 0; i + 1 < c.keys.size(); ++i) keys.add(c.keys[i]);
    keys.add({kKeyF1, c.keys.back()});
    EXPECT_EQ(pick_list(records(c.count)), c.chosen);
    char chosen[8];
    std::snprintf(chosen, sizeof chosen, "%3.3d", c.chosen);
    EXPECT_EQ(bar, chosen);
    if (c.count > 20) {
      EXPECT_EQ(rows, c.rows);
    }
  }
}

// records() asks for start 1, which a single entry clamps to 0; 7 of 3 entries becomes 2. An empty
// list returns -1 before it reads a key, so none is queued for it.
TEST_F(PickListTest, StartClampedAndSingleEntry) {
  keys.add(kKeyEnter);
  EXPECT_EQ(pick_list(records(1)), 0);
  keys.add(kKeyEnter);
  PickList p = records(3);
  p.start = 7;
  EXPECT_EQ(pick_list(p), 2);
  EXPECT_EQ(pick_list(records(0)), -1);
}

TEST_F(PickListTest, NoEntryLimit) {
  keys.add({kKeyEnd, kKeyEnter});
  EXPECT_EQ(pick_list(records(2000)), 1999);
}

// A list that makes its entries on request behaves as the list of the same
// entries: the same choices and the same screens.
TEST_F(PickListTest, EntriesOnRequestAsTheirList) {
  // All 30 entries begin with '0', so '0' moves the bar one on, from 1 to 2, while '2' goes once
  // round the list, finds nothing and stays.
  const std::vector<std::vector<Key>> scripts = {
      {kKeyPgDn, kKeyF1, kKeyDown, kKeyF1, kKeyEnter},
      {kKeyEnd, kKeyF1, kKeyUp, kKeyF1, kKeyEnter},
      {bios_char_key('0'), kKeyF1, bios_char_key('2'), kKeyF1, kKeyEnter},
      {kKeyF1, kKeyEsc},
  };
  help_define({.hot_key = kKeyF1});
  for (const std::vector<Key>& script : scripts) {
    std::vector<std::string> screens[2];
    int chosen[2];
    for (int form = 0; form < 2; ++form) {
      PickList p = records(30);
      if (form == 1) {
        // Undoes the sum in pick_list_right for a bordered window: 28 + 16 + 1 = 45, and 45 - 28 -
        // 1 = 16. It must be worked out before the entries are cleared.
        p.longest = static_cast<std::size_t>(pick_list_right(p) - p.left - 1);
        p.entry_count = static_cast<int>(p.entries.size());
        // The function keeps its own copy of the entries, so clearing the vector below does not
        // empty it.
        p.entry = [all = p.entries](int i) { return all[static_cast<std::size_t>(i)]; };
        p.entries.clear();
      }
      // Set again for each form, so that a snapshot goes into the list of the form being run.
      set_help_display([&] {
        std::string rows;
        for (int r = 0; r < 25; ++r) rows += screen().text(r) + "\n";
        screens[form].push_back(rows);
      });
      for (Key k : script) keys.add(k);
      chosen[form] = pick_list(p);
    }
    EXPECT_EQ(chosen[1], chosen[0]);
    EXPECT_EQ(screens[1], screens[0]);
  }
}

TEST_F(PickListTest, EntriesOnRequestAreAskedForWhatIsShown) {
  // A million entries; the window shows 20 of them at a time.
  std::vector<int> asked;
  PickList p{.top = 1,
             .left = 28,
             .bottom = 22,
             .right = -1,
             .border = 2,
             .entry_count = 1000000,
             .entry =
                 [&](int i) {
                   asked.push_back(i);
                   return "entry " + std::to_string(i);
                 },
             .longest = 12,
             .start = 1};
  EXPECT_EQ(pick_list_right(p), 28 + 12 + 1);
  help_define({.hot_key = kKeyF1});
  std::string last_row;
  set_help_display([&] { last_row = text(21, 29, 12); });
  keys.add({kKeyEnd, kKeyF1, kKeyEnter});
  EXPECT_EQ(pick_list(p), 999999);
  EXPECT_EQ(last_row, "entry 999999");
  for (int i : asked) EXPECT_TRUE(i < 20 || i >= 999980) << i;
  EXPECT_LE(asked.size(), 4u * 20) << "asked once for each row of each screen drawn";
}

// With the first byte of each entry given, a first-letter search goes by
// it alone: it makes no entry's text, and lands where the texts would.
TEST_F(PickListTest, FirstLetterSearchByTheFirstBytesAlone) {
  std::vector<int> asked;
  PickList p{.top = 1,
             .left = 28,
             .bottom = 22,
             .right = -1,
             .border = 2,
             .entry_count = 1000000,
             .entry =
                 [&](int i) {
                   asked.push_back(i);
                   return std::to_string(i) + " entry";
                 },
             .longest = 14,
             .initial = [](int i) { return std::to_string(i)[0]; },
             .start = 1};
  // 7, then 70, then no entry begins with x: it stays; 9 after 70 is 90.
  keys.add(
      {bios_char_key('7'), bios_char_key('7'), bios_char_key('x'), bios_char_key('9'), kKeyEnter});
  EXPECT_EQ(pick_list(p), 90);
  for (int i : asked) EXPECT_TRUE(i < 20 + 90) << i;
  EXPECT_LE(asked.size(), 5u * 20) << "asked once for each row of each screen drawn";
}

TEST_F(PickListTest, MousePressChoosesAnEntry) {
  set_mouse_level(2);
  keys.click(0, 0);    // outside: nothing
  keys.click(15, 37);  // the third entry
  EXPECT_EQ(pick_list(kinds()), 2);
}

TEST_F(PickListTest, AWindowThatCannotOpenPicksNothing) {
  PickList p = kinds();
  p.bottom = 30;
  EXPECT_EQ(pick_list(p), -1);
  EXPECT_EQ(keys.remaining(), 0u);
}

}  // namespace
}  // namespace kelpday::kit
