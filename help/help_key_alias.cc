/*
 * Passes events from the wrapped key source to the kit, changing the alias key to the hot key, and
 * gives Esc when there is no usable source.
 */
#include "help/help_key_alias.h"

#include <optional>

#include "kit/state.h"
#include "kit/terminal.h"

namespace kelpday {

kit::KeySource* HelpKeyAlias::source() const {
  if (inner_is_terminal_ && !kit::terminal_active()) return nullptr;
  return inner_;
}

kit::Event HelpKeyAlias::next() {
  kit::KeySource* in = source();
  if (in == nullptr) return kit::Event{kit::kKeyEsc};
  kit::Event e = in->next();
  if (!e.mouse && e.key == alias_) e.key = hot_key_;
  return e;
}

void HelpKeyAlias::drop_typed_ahead() {
  if (kit::KeySource* in = source()) in->drop_typed_ahead();
}

void install_help_key_alias(kit::Key alias, kit::Key hot_key) {
  static std::optional<HelpKeyAlias> installed;
  kit::KitState& kit = kit::kit_state();
  // Already in front: rebuilding in place keeps the address that kit.keys holds, and reusing
  // inner() avoids a HelpKeyAlias that reads from itself.
  if (installed && kit.keys == &*installed) {
    installed.emplace(installed->inner(), installed->inner_is_terminal(), alias, hot_key);
    return;
  }
  installed.emplace(kit.keys, kit::terminal_active(), alias, hot_key);
  kit.keys = &*installed;
}

}  // namespace kelpday
