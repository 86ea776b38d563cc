// Pick lists: a window of entries, one per row, with a selection bar; the
// user picks one with Enter or leaves with Esc.
//
//   PickList p{.top = 12, .left = 35, .bottom = 17, .right = -1, .border = 2,
//              .border_attr = 0x71, .attr = 0x70, .bar_attr = 0x07,
//              .entries = {"Rotate", "Move", "Copy", "Delete"}, .start = 1,
//              .open_action = [] { window_shadow(); }};
//   int i = pick_list(p);     // the index chosen, -1 on Esc or no window
//
// A right edge of -1 makes the interior just as wide as the longest entry.
// More entries than rows scroll; Up/Down, PgUp/PgDn, Home/End move; a
// letter or digit moves the bar to the next entry that begins with it (in
// either case); at mouse level 2 or 3 a press on an entry chooses it. The
// window is closed on the way out.
//
// A long list gives, in place of `entries`, how many there are, a function
// that makes the text of entry i and the length of the longest entry (for
// right = -1). The list asks for the text of the entries it shows, and of
// those a first-letter search passes over, so a list of a million entries
// opens as fast as one of ten:
//
//   PickList p{..., .entry_count = n, .entry = [](int i) { return line(i); },
//              .longest = widest};
//
// Such a list may also give the first byte of entry i (0 for an empty
// entry): the first-letter search then asks for that alone, and a search
// through a million entries makes none of their texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelpday::kit {

struct PickList {
  int top = 0, left = 0, bottom = 0, right = -1;
  int border = 0;
  std::uint8_t border_attr = 0;
  std::uint8_t attr = 0;      // interior and entries
  std::uint8_t bar_attr = 0;  // the selected entry
  std::vector<std::string> entries{};
  // In place of entries: their number, the text of entry i and the length
  // of the longest.
  int entry_count = 0;
  std::function<std::string(int)> entry{};
  std::size_t longest = 0;
  std::function<char(int)> initial{};  // optional: the first byte of entry i
  int start = 0;                       // first selection (clamped to the entries)
  std::function<void()> open_action{};
};

// The right edge that right = -1 stands for.
int pick_list_right(const PickList& p);
int pick_list(const PickList& p);

}  // namespace kelpday::kit
