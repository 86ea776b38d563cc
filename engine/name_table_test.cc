// The table of names: each name finds its own number and no other's, as
// the table grows.
#include "engine/name_table.h"

#include <gtest/gtest.h>

#include <string>

namespace kelpday {
namespace {

TEST(NameTable, NamesFindTheirOwnNumbersOnly) {
  NameTable t;
  t.insert("KDAT\\NEWS.B0", 1);
  t.insert("KDAT\\news.b0", 2);
  t.insert("KDAT\\NEWS.B", 3);
  t.insert("", 4);
  struct Case {
    const char* name;
    std::size_t number;
  } cases[] = {
      {"KDAT\\NEWS.B0", 1},
      {"KDAT\\news.b0", 2},  // case tells names apart
      {"KDAT\\NEWS.B", 3},
      {"", 4},  // a prefix, the empty name
      {"KDAT\\NEWS.B01", NameTable::npos},
      {"KDAT\\NEWS.B1", NameTable::npos},
  };
  for (const Case& c : cases) EXPECT_EQ(t.find(c.name), c.number) << c.name;
  EXPECT_EQ(t.size(), 4u);
}

TEST(NameTable, ANameInsertedAgainKeepsTheNewNumber) {
  NameTable t;
  t.insert("DISP\\NEWS.BBS", 1);
  t.insert("DISP\\NEWS.BBS", 9);
  EXPECT_EQ(t.find("DISP\\NEWS.BBS"), 9u);
  EXPECT_EQ(t.size(), 1u);
}

TEST(NameTable, EveryNameIsFoundAfterTheTableGrows) {
  NameTable t;
  const auto name = [](int i) {
    return "KDAT\\S" + std::to_string(i) + ".C" + std::to_string(i % 3);
  };
  for (int i = 0; i < 20000; ++i) t.insert(name(i), static_cast<std::size_t>(i));
  for (int i = 0; i < 20000; ++i)
    ASSERT_EQ(t.find(name(i)), static_cast<std::size_t>(i)) << name(i);
  EXPECT_EQ(t.find("KDAT\\S20000.C2"), NameTable::npos);
  EXPECT_EQ(t.size(), 20000u);
}

// Room made before, between or after the names, more or less than they
// need: every name keeps its number.
TEST(NameTable, EveryNameIsFoundWhateverRoomWasMadeForThem) {
  const auto name = [](int i) { return "DISP\\S" + std::to_string(i) + ".BBS"; };
  struct Case {
    int reserve_after;  // names inserted before the reserve
    std::size_t names;  // the room made
  } cases[] = {{0, 5000}, {0, 10}, {40, 5000}, {3000, 4000}, {3000, 100}, {4999, 1}};
  for (const Case& c : cases) {
    NameTable t;
    for (int i = 0; i < 5000; ++i) {
      if (i == c.reserve_after) t.reserve(c.names, c.names * 12);
      t.insert(name(i), static_cast<std::size_t>(i));
    }
    for (int i = 0; i < 5000; ++i) {
      ASSERT_EQ(t.find(name(i)), static_cast<std::size_t>(i))
          << name(i) << " reserve after " << c.reserve_after;
    }
    EXPECT_EQ(t.find(name(5000)), NameTable::npos);
    EXPECT_EQ(t.size(), 5000u);
  }
}

}  // namespace
}  // namespace kelpday
