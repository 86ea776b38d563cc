// A second key for help, in front of the kit's key source.
//
// Several terminals keep F1 for their own help. HelpKeyAlias sits between
// the kit and the key source that the terminal session (or a test)
// installed, and hands a chosen key on as the help hot key, so every key
// read of the kit answers both. The keys that it does not change pass
// through untouched, and so does dropping the keys typed ahead.
#pragma once

#include "kit/key_source.h"

namespace kelpday {

class HelpKeyAlias : public kit::KeySource {
 public:
  // A terminal's key source lives only as long as the terminal session:
  // once that has ended, reads give Esc as they do without a source.
  HelpKeyAlias(kit::KeySource* inner, bool inner_is_terminal, kit::Key alias, kit::Key hot_key)
      : inner_(inner), inner_is_terminal_(inner_is_terminal), alias_(alias), hot_key_(hot_key) {}

  kit::Event next() override;
  void drop_typed_ahead() override;
  kit::KeySource* inner() const { return inner_; }
  bool inner_is_terminal() const { return inner_is_terminal_; }

 private:
  kit::KeySource* source() const;

  kit::KeySource* inner_;   // nullptr: every read gives Esc, as in the kit
  bool inner_is_terminal_;
  kit::Key alias_;
  kit::Key hot_key_;
};

// Puts one program-wide HelpKeyAlias in front of the kit's current key
// source (again in front of a source installed since; never in front of
// itself).
void install_help_key_alias(kit::Key alias, kit::Key hot_key);

}  // namespace kelpday
