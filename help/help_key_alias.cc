#include "help/help_key_alias.h"

#include <optional>

#include "kit/state.h"

namespace kelpday {

kit::Event HelpKeyAlias::next() {
  if (inner_ == nullptr) return kit::Event{kit::kKeyEsc};
  kit::Event e = inner_->next();
  if (!e.mouse && e.key == alias_) e.key = hot_key_;
  return e;
}

void HelpKeyAlias::drop_typed_ahead() {
  if (inner_ != nullptr) inner_->drop_typed_ahead();
}

void install_help_key_alias(kit::Key alias, kit::Key hot_key) {
  static std::optional<HelpKeyAlias> installed;
  kit::KitState& kit = kit::kit_state();
  if (installed && kit.keys == &*installed) {
    installed.emplace(installed->inner(), alias, hot_key);
    return;
  }
  installed.emplace(kit.keys, alias, hot_key);
  kit.keys = &*installed;
}

}  // namespace kelpday
