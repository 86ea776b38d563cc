#include <gtest/gtest.h>

#include "kit/window.h"
#include "manager/record_commands.h"
#include "manager/record_fixture.h"

namespace kelpday {
namespace {

using kit::kKeyEsc;
using kit::kKeyGreyMinus;
using kit::kKeyGreyPlus;
using testing::make_record;

class ViewCommandTest : public testing::RecordScreenTest {
 protected:
  void SetUp() override {
    RecordScreenTest::SetUp();
    for (const char* name : {"FIRST", "SECOND", "THIRD"})
      records_.push_back(make_record(2, name, "S"));
    records_[1].kind = 0;  // a deleted record
  }
  // The Spitfire name in the window's first row.
  static std::string shown() {
    std::string row = screen_row(7).substr(19, 41);
    std::size_t from = row.find("SF File: ");
    if (from == std::string::npos) return "<none>";
    from += 9;
    return row.substr(from, row.find(' ', from) - from);
  }
  // Expects the record shown after each key.
  void expect_steps(const std::vector<std::pair<kit::Key, const char*>>& steps) {
    keys_.then([] { EXPECT_EQ(shown(), "FIRST"); });
    for (auto [key, name] : steps) {
      keys_.add(key);
      std::string expected = name;
      keys_.then([expected] { EXPECT_EQ(shown(), expected); });
    }
    keys_.add(kKeyEsc);
    view_command();
    EXPECT_TRUE(keys_.done());
  }
  std::vector<ScheduleRecord> records_;
};

TEST_F(ViewCommandTest, WindowHintAndSummary) {
  write_data(records_);
  keys_.then([&] {
    const kit::Window* w = kit::window_info();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right, w->border),
              std::make_tuple(6, 18, 14, 60, 2));
    EXPECT_EQ(w->border_attr, 0x74);
    EXPECT_EQ(w->attr, 0x71);
    EXPECT_TRUE(w->shadow);
    EXPECT_TRUE(kit::kit_state().screen.has(14, 19, "Grey +/- keys switch recs.", 0x71));
    EXPECT_EQ(screen_row(7).substr(19, 41), "SF File: FIRST KDY File: S               ");
    EXPECT_EQ(screen_row(9).substr(19, 16), "Move Online File");
    EXPECT_EQ(screen_row(11).substr(19, 14), "Moves on 00/00");
  });
  keys_.add(kKeyGreyPlus);
  // A deleted record: the first two lines only.
  keys_.then([&] {
    EXPECT_EQ(screen_row(7).substr(19, 27), "SF File: SECOND KDY File: S");
    EXPECT_EQ(screen_row(8).substr(19, 11), "BWonly: No.");
    EXPECT_EQ(screen_row(9).substr(19, 41), std::string(41, ' '));
  });
  keys_.add(kKeyEsc);
  view_command();
  EXPECT_EQ(kit::window_count(), 0);
}

TEST_F(ViewCommandTest, GreyKeysStepWithinTheFile) {
  write_data(records_, "tail");
  expect_steps({{kKeyGreyMinus, "FIRST"},
                {kKeyGreyPlus, "SECOND"},
                {kKeyGreyPlus, "THIRD"},
                {kKeyGreyPlus, "THIRD"},  // the incomplete tail is no record
                {kit::bios_char_key('+'), "THIRD"},
                {kit::bios_char_key('-'), "THIRD"},
                {kit::kKeyEnter, "THIRD"},
                {kKeyGreyMinus, "SECOND"},
                {kKeyGreyMinus, "FIRST"},
                {kKeyGreyMinus, "FIRST"}});
}

TEST_F(ViewCommandTest, PageKeysStandInForTheGreyKeys) {
  write_data(records_);
  expect_steps({{kit::kKeyPgDn, "SECOND"},
                {kit::kKeyPgDn, "THIRD"},
                {kit::kKeyPgDn, "THIRD"},
                {kit::kKeyPgUp, "SECOND"}});
}

TEST_F(ViewCommandTest, OneRecordAndAFreshStartEveryTime) {
  write_data({records_[0]});
  expect_steps({{kKeyGreyPlus, "FIRST"}, {kKeyGreyMinus, "FIRST"}});
  write_data(records_);
  // Leaves the first run on THIRD; expect_steps({}) adds no steps but still checks that the next
  // run opens on FIRST.
  keys_.add({kKeyGreyPlus, kKeyGreyPlus, kKeyEsc});
  view_command();
  expect_steps({});
}

TEST_F(ViewCommandTest, EmptyFileSaysSoAndOpensNoWindow) {
  // A file of no bytes and one shorter than a record must both count as empty.
  for (std::string_view tail : {std::string_view(), std::string_view("short")}) {
    write_data({}, tail);
    keys_.then([] {
      EXPECT_TRUE(shows("No Records in Data File."));
      EXPECT_FALSE(shows("Grey +/-"));
    });
    keys_.add(kKeyEsc);
    view_command();
    EXPECT_TRUE(keys_.done());
    EXPECT_EQ(kit::window_count(), 0);
  }
}

}  // namespace
}  // namespace kelpday
