#include "kit/help.h"

#include <cctype>

#include "kit/input.h"
#include "kit/state.h"
#include "kit/status.h"

namespace kelpday::kit {

int help_define(HelpDefinition def) {
  KitState& s = kit_state();
  // toupper() is defined for unsigned char values and EOF, so a char that may be negative is cast
  // first.
  for (char& c : def.file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  s.help = std::move(def);
  s.help_defined = true;
  return kOk;
}

bool help_defined() { return kit_state().help_defined; }

const HelpDefinition& help_definition() { return kit_state().help; }

void set_help_display(HelpDisplay display) { kit_state().help_display = std::move(display); }

void help_show() {
  KitState& s = kit_state();
  if (!s.help_display) return;
  const int category = s.help_category;
  const bool esc = s.esc_enabled;
  const int mouse = s.mouse_level;
  const Cursor cursor = s.screen.cursor();
  s.esc_enabled = true;
  if (mouse != 0) set_mouse_level(1);
  {
    HotKeysSuspended suspended;
    HelpDisplay display = s.help_display;  // the display may replace itself
    display();
  }
  s.screen.cursor() = cursor;
  if (s.mouse_level != mouse) set_mouse_level(mouse);
  s.esc_enabled = esc;
  s.help_category = category;
}

void help_set_category(int category) {
  KitState& s = kit_state();
  s.help_category = category;
  if (!s.windows.empty()) s.windows.back()->help = category;
}

int help_category() { return kit_state().help_category; }

int help_push() {
  KitState& s = kit_state();
  if (static_cast<int>(s.help_stack.size()) >= kHelpStackSize) return kNoMemory;
  s.help_stack.push_back(s.help_category);
  return kOk;
}

int help_pop() {
  KitState& s = kit_state();
  if (s.help_stack.empty()) return kNotFound;
  help_set_category(s.help_stack.back());
  s.help_stack.pop_back();
  return kOk;
}

const std::vector<int>& help_stack() { return kit_state().help_stack; }

int help_category_to_show() {
  const KitState& s = kit_state();
  if (s.help_category != 0) return s.help_category;
  // From the top down: a stack of 5, 12, 0 gives 12.
  for (auto it = s.help_stack.rbegin(); it != s.help_stack.rend(); ++it)
    if (*it != 0) return *it;
  return 0;
}

}  // namespace kelpday::kit
