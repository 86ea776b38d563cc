#include "kit/form.h"

#include <algorithm>
#include <cstdlib>

#include "kit/cursor.h"
#include "kit/help.h"
#include "kit/input.h"
#include "kit/keys.h"
#include "kit/state.h"
#include "kit/status.h"
#include "kit/window.h"

namespace kelpday::kit {
namespace {

bool numeric(const FieldDef& d) { return d.conversion == Conversion::kNumeric; }

// Where the cursor enters a field that keeps its contents: after the last
// non-blank character, on the last position at most.
int end_position(const std::string& text) {
  auto last = text.find_last_not_of(' ');
  // For "14" this is 2, brought back to 1 below. define refuses an empty mask, so a last position
  // exists.
  int pos = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
  return std::min(pos, static_cast<int>(text.size()) - 1);
}

bool is_editing_key(Key k) {
  switch (k) {
    case kKeyLeft:
    case kKeyRight:
    case kKeyUp:
    case kKeyDown:
    case kKeyHome:
    case kKeyEnd:
    case kKeyBackspace:
    case kKeyDel:
    case kKeyIns:
    case kKeyTab:
    case kKeyShiftTab:
    case kKeyCtrlHome:
    case kKeyCtrlEnd:
    case kKeyEnter:
    case kKeyCtrlEnter:
    case kKeyEsc:
      return true;
    default:
      return false;
  }
}

}  // namespace

Form::Form(std::uint8_t rest_attr, std::uint8_t edit_attr)
    : rest_attr_(rest_attr), edit_attr_(edit_attr), window_(window_current()) {}

int Form::define(const FieldDef& def) {
  const Window* w = window_info();
  if (w == nullptr) return kit_state().status = kNoActive;
  const int width = static_cast<int>(def.mask.size());
  if (def.buffer == nullptr || width == 0 || def.row < 0 || def.col < 0 ||
      def.row >= w->inner_height() || def.col + width > w->inner_width())
    return kit_state().status = kBadCoords;
  window_ = w->handle;
  Field f{def, {}, {}};
  f.text = def.keep_contents ? fit_width(*def.buffer, def.mask.size())
                             : std::string(def.mask.size(), ' ');
  if (numeric(def)) f.text = numeric_align(f.text);
  f.start = f.text;
  fields_.push_back(std::move(f));
  draw(fields_.size() - 1, false);
  return kOk;
}

std::string Form::text(std::size_t field) const {
  return field < fields_.size() ? fields_[field].text : std::string();
}

void Form::draw(std::size_t i, bool editing) {
  const Field& f = fields_[i];
  window_write_at(f.def.row, f.def.col, f.text, editing ? edit_attr_ : rest_attr_);
}

// The check on leaving field i: false, with pos on the first failing
// position, when the field may not be left.
bool Form::leave(std::size_t i, int& pos) {
  Field& f = fields_[i];
  int bad = check_text(f.text, f.def.mask, f.def.conversion);
  if (bad < 0 && f.def.check) {
    // The action runs only once the mask has passed, and sees the text before alignment. Its
    // 1-based answer becomes an index: 2 gives 1, and anything past the width is capped at the
    // last position.
    int r = f.def.check(f.text);
    if (r > 0) bad = std::min(r - 1, static_cast<int>(f.text.size()) - 1);
  }
  if (bad >= 0) {
    pos = bad;
    return false;
  }
  if (numeric(f.def)) f.text = numeric_align(f.text);
  draw(i, false);
  return true;
}

// The nearest field on a row above (dir -1) or below (dir 1); i if none.
std::size_t Form::nearest(std::size_t i, int dir) const {
  const FieldDef& here = fields_[i].def;
  std::size_t best = i;
  for (std::size_t j = 0; j < fields_.size(); ++j) {
    const FieldDef& d = fields_[j].def;
    if ((d.row - here.row) * dir <= 0) continue;
    if (best == i) {
      best = j;
      continue;
    }
    const FieldDef& b = fields_[best].def;
    int dr = std::abs(d.row - here.row), br = std::abs(b.row - here.row);
    // The row distance decides first, then the column. Going up from column 69 to a row with
    // fields at 18, 46 and 71 picks 71. On a full tie the field defined earlier stays.
    if (dr < br || (dr == br && std::abs(d.col - here.col) < std::abs(b.col - here.col))) best = j;
  }
  // With no field that way this is i itself, and go then checks and re-enters the same field.
  return best;
}

int Form::run(std::size_t first, int position) {
  if (fields_.empty()) return kit_state().status = kNoFields;
  if (window_info(window_) == nullptr) return kit_state().status = kNoActive;
  const bool cursor_was_visible = cursor_visible();
  cursor_show();

  const std::size_t n = fields_.size();
  std::size_t cur = 0;
  int pos = 0;
  bool fresh = false;  // no key pressed yet since the cursor entered the field
  bool insert = false;

  auto enter = [&](std::size_t i) {
    cur = i;
    Field& f = fields_[i];
    pos = f.def.keep_contents ? end_position(f.text) : 0;
    fresh = f.def.keep_contents;
    if (f.def.help != 0) help_set_category(f.def.help);
    draw(i, true);
  };
  // Moves to field j when the current one may be left.
  auto go = [&](std::size_t j) {
    if (!leave(cur, pos)) {
      draw(cur, true);
      return false;
    }
    enter(j);
    return true;
  };

  for (std::size_t i = 0; i < n; ++i) draw(i, false);
  enter(first < n ? first : 0);
  // The first key there follows the start rules all the same.
  if (position >= 0) pos = std::min(position, static_cast<int>(fields_[cur].text.size()) - 1);
  int result = -1;
  while (result < 0) {
    Field& f = fields_[cur];
    const int width = static_cast<int>(f.text.size());
    window_goto(f.def.row, f.def.col + pos);
    const Key k = read_key();
    const bool first = fresh;
    fresh = false;
    const unsigned char c = key_char(k);
    const bool character = c >= 0x20 && c < 0x7F;

    if (first && (character || !is_editing_key(k))) {
      f.text.assign(static_cast<std::size_t>(width), ' ');
      pos = 0;
      draw(cur, true);
    }
    if (character) {
      char typed = convert_typed(f.def.conversion, static_cast<char>(c));
      if (!can_type(f.def.mask[static_cast<std::size_t>(pos)], typed)) continue;
      if (insert) {
        f.text.insert(static_cast<std::size_t>(pos), 1, typed);
        f.text.pop_back();
      } else {
        f.text[static_cast<std::size_t>(pos)] = typed;
      }
      draw(cur, true);
      if (pos < width - 1) {
        ++pos;
      } else if (cur + 1 < n) {
        go(cur + 1);
      } else if (numeric(f.def)) {
        pos = 0;
      }
      continue;
    }
    switch (k) {
      case kKeyEsc:
        if (!esc_enabled()) break;
        for (std::size_t i = 0; i < n; ++i) {
          fields_[i].text = fields_[i].start;
          draw(i, false);
        }
        result = kEscape;
        break;
      case kKeyEnter:
        // Typing over a number and pressing Enter keeps only what was typed;
        // Enter straight away on a value being edited keeps the value.
        if (numeric(f.def) && pos > 0 && !first)
          f.text.replace(static_cast<std::size_t>(pos), std::string::npos,
                         static_cast<std::size_t>(width - pos), ' ');
        if (cur + 1 < n) {
          go(cur + 1);
        } else if (leave(cur, pos)) {
          result = kOk;
        } else {
          draw(cur, true);
        }
        break;
      case kKeyCtrlEnter:
        if (leave(cur, pos))
          result = kOk;
        else
          draw(cur, true);
        break;
      case kKeyTab:
        go((cur + 1) % n);
        break;
      case kKeyShiftTab:
        go((cur + n - 1) % n);
        break;
      case kKeyUp:
        go(nearest(cur, -1));
        break;
      case kKeyDown:
        go(nearest(cur, 1));
        break;
      case kKeyCtrlHome:
        go(0);
        break;
      case kKeyCtrlEnd:
        go(n - 1);
        break;
      case kKeyLeft:
        if (pos > 0) --pos;
        break;
      case kKeyRight:
        if (pos < width - 1) ++pos;
        break;
      case kKeyHome:
        pos = 0;
        break;
      case kKeyEnd:
        pos = end_position(f.text);
        break;
      case kKeyBackspace:
        if (pos > 0) {
          --pos;
          f.text.erase(static_cast<std::size_t>(pos), 1);
          f.text.push_back(' ');
          draw(cur, true);
        }
        break;
      case kKeyDel:
        f.text.erase(static_cast<std::size_t>(pos), 1);
        f.text.push_back(' ');
        draw(cur, true);
        break;
      case kKeyIns:
        insert = !insert;
        break;
      default:
        break;
    }
  }
  if (result == kOk) {
    for (Field& fl : fields_) *fl.def.buffer = fl.text;
  }
  for (std::size_t i = 0; i < n; ++i) draw(i, false);
  if (!cursor_was_visible) cursor_hide();
  return result;
}

}  // namespace kelpday::kit
