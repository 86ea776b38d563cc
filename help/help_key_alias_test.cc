/*
 * Drives HelpKeyAlias with scripted keys, first directly and then installed in the kit's state,
 * where read_key must go through it.
 */
#include "help/help_key_alias.h"

#include <gtest/gtest.h>

#include "kit/input.h"
#include "kit/state.h"

namespace kelpday {
namespace {

constexpr kit::Key kAlias = 0x001C;

TEST(HelpKeyAlias, HandsTheAliasOnAsTheHotKey) {
  kit::ScriptedKeys keys;
  keys.add({kAlias, kit::kKeyEnter});
  keys.add_ahead(kAlias);
  keys.click(3, 4);
  HelpKeyAlias alias(&keys, false, kAlias, kit::kKeyF1);
  EXPECT_EQ(alias.next().key, kit::kKeyF1);
  EXPECT_EQ(alias.next().key, kit::kKeyEnter);
  // Drops the alias typed ahead, so the next event is the mouse press queued behind it.
  alias.drop_typed_ahead();
  EXPECT_EQ(keys.drops(), 1);
  kit::Event press = alias.next();
  EXPECT_TRUE(press.mouse);
  EXPECT_EQ(press.row, 3);
  EXPECT_EQ(keys.remaining(), 0u);

  // Without a source, or once the terminal session it came from is over,
  // every read gives Esc.
  EXPECT_EQ(HelpKeyAlias(nullptr, false, kAlias, kit::kKeyF1).next().key, kit::kKeyEsc);
  EXPECT_EQ(HelpKeyAlias(&keys, true, kAlias, kit::kKeyF1).next().key, kit::kKeyEsc);
}

TEST(HelpKeyAlias, InstalledOnceInFrontOfTheKitsSource) {
  kit::kit_reset();
  kit::ScriptedKeys keys{kAlias, kAlias};
  kit::kit_state().keys = &keys;
  install_help_key_alias(kAlias, kit::kKeyF1);
  // Were the first alias wrapped, it would already have turned the key into F1 and the second
  // would find nothing to change; F2 shows it was replaced.
  install_help_key_alias(kAlias, kit::kKeyF2);   // replaces, never wraps itself
  EXPECT_EQ(kit::read_key(), kit::kKeyF2);
  EXPECT_EQ(kit::read_key(), kit::kKeyF2);
  kit::kit_reset();
}

}  // namespace
}  // namespace kelpday
