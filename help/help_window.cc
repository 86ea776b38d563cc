#include "help/help_window.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "help/help_file.h"
#include "help/help_locate.h"
#include "kit/cursor.h"
#include "kit/input.h"
#include "kit/window.h"

namespace kelpday {

namespace {

// The window as it first opens, before the open hook places it.
constexpr int kTop = 3, kLeft = 8, kBottom = 21, kRight = 71;
constexpr int kBorder = 0;
constexpr const char* kTitle = "[ Help ]";
// Counted from the window's left edge: with the window at column 8 the nine characters cover
// screen columns 60-68.
constexpr int kPromptCol = 52;
constexpr const char* kPressKey = "\nPress a key to continue.";

// Writes a message in the text attribute and waits for a key, dropping the
// keys typed ahead first.
void tell(const kit::HelpDefinition& def, const std::string& message) {
  kit::window_set_attr(def.text_attr);
  kit::window_puts(message + kPressKey);
  kit::wait_key();
}

// The pages of one help file in the help window.
class Pager {
 public:
  Pager(HelpFile& file, const kit::HelpDefinition& def) : file_(file), def_(def) {
    const kit::Window* w = kit::window_info();
    rows_ = w->inner_height();
    cols_ = w->inner_width();
    // The prompt is padded with this character so that the bottom border looks unbroken around the
    // words.
    border_char_ = kit::border_chars(w->border).bottom;
  }

  // start is the topic's first page, p the page number within the topic and at the offset of page
  // p. Leaving the inner loop with break redraws from at; continue keeps the page as drawn.
  void run(std::uint64_t category_start) {
    std::uint64_t start = category_start;
    int p = 0;
    std::uint64_t at = start;
    for (;;) {
      HelpPage page = file_.read_page(at, rows_, cols_);
      draw(page);
      for (;;) {
        prompt(p, page.last);
        int chosen = -1;
        kit::Key k = page.refs.empty() ? kit::read_key() : choose(page, p, chosen);
        if (chosen >= 0) {
          const std::string& name = page.refs[chosen].name;
          // start changes only when the name is found; after the message for an unknown name, the
          // current topic shows again from page 0.
          if (auto to = file_.find_name(name)) {
            start = *to;
          } else {
            kit::window_clear(def_.window_attr);
            tell(def_, "Help category not found:  " + name);
          }
          p = 0;
          at = start;
          break;
        }
        if (k == kit::kKeyEsc) return;
        if (k == kit::kKeyPgUp || k == kit::kKeyPgDn) {
          // find_page answers with the page it really reached, so asking past either end gives p
          // back and nothing is redrawn.
          HelpPageStart s = file_.find_page(start, k == kit::kKeyPgUp ? p - 1 : p + 1);
          if (s.number == p) continue;
          p = s.number;
          at = s.offset;
          break;
        }
      }
    }
  }

 private:
  void draw(const HelpPage& page) {
    kit::window_clear(def_.window_attr);
    for (std::size_t r = 0; r < page.rows.size(); ++r) {
      kit::window_write_at(static_cast<int>(r), 0, page.rows[r], def_.text_attr);
    }
    for (const HelpCrossRef& ref : page.refs)
      kit::window_paint(ref.row, ref.col, ref.width, def_.xref_attr);
  }

  void prompt(int p, bool last) {
    std::string text = help_page_prompt(p, last, border_char_);
    // Clearing the interior leaves the border alone, so an unchanged prompt is still there and
    // need not be written again.
    if (text == shown_prompt_) return;
    kit::window_bottom_text(text, kPromptCol, def_.window_attr);
    shown_prompt_ = text;
  }

  // Lets the sysop pick a cross-reference of the page. Returns the key that
  // ended the choice; chosen is the reference taken with Enter, else -1.
  kit::Key choose(const HelpPage& page, int p, int& chosen) {
    const int n = static_cast<int>(page.refs.size());
    int sel = 0;
    auto paint = [&](int i, std::uint8_t attr) {
      kit::window_paint(page.refs[i].row, page.refs[i].col, page.refs[i].width, attr);
    };
    for (;;) {
      paint(sel, def_.bar_attr);
      kit::Key k = kit::read_key();
      if (k == kit::kKeyEnter) {
        chosen = sel;
        return k;
      }
      if (k == kit::kKeyEsc || (k == kit::kKeyPgUp && p > 0) ||
          (k == kit::kKeyPgDn && !page.last)) {
        paint(sel, def_.xref_attr);
        return k;
      }
      int to = sel;
      switch (k) {
        case kit::kKeyRight:
        case kit::kKeyDown:
        case kit::kKeyTab:
          to = (sel + 1) % n;
          break;
        case kit::kKeyLeft:
        case kit::kKeyUp:
        case kit::kKeyShiftTab:
          to = (sel + n - 1) % n;
          break;
        case kit::kKeyHome:
          to = 0;
          break;
        case kit::kKeyEnd:
          to = n - 1;
          break;
        default:
          if (const char c = static_cast<char>(kit::key_char(k));
              static_cast<unsigned char>(c) > ' ') {
            // The next reference after the bar that begins with the letter.
            for (int i = 1; i <= n; ++i) {
              int j = (sel + i) % n;
              if (help_names_equal(std::string_view(page.refs[j].name).substr(0, 1), {&c, 1})) {
                to = j;
                break;
              }
            }
          }
      }
      if (to != sel) {
        paint(sel, def_.xref_attr);
        sel = to;
      }
    }
  }

  HelpFile& file_;
  const kit::HelpDefinition& def_;
  int rows_ = 0;
  int cols_ = 0;
  std::uint8_t border_char_ = 0;
  std::string shown_prompt_;
};

// What the window shows: a message, or the category's pages.
void show_category(const kit::HelpDefinition& def, const std::vector<std::string>& dirs) {
  int category = kit::help_category_to_show();
  if (category == 0) {
    tell(def, "No help category defined.");
    return;
  }
  std::optional<std::string> host = locate_help_file(def.file, dirs);
  FileHelpSource source;
  // The test for host comes first, as it may hold no path to open.
  if (!host || !source.open(*host)) {
    tell(def, "Help file not found:  " + def.file);
    return;
  }
  HelpFile file(source);
  std::optional<std::uint64_t> start = file.find_category(category);
  if (!start) {
    tell(def, "Help category not found:  " + std::to_string(category));
    return;
  }
  Pager(file, def).run(*start);
}

// The display that kit::help_show runs, which also puts the cursor, the
// mouse mode, the Esc switch and the help category back afterwards.
void show_help_window(const std::vector<std::string>& dirs) {
  const kit::HelpDefinition& def = kit::help_definition();
  kit::WindowHandle w =
      kit::window_open(kTop, kLeft, kBottom, kRight, kBorder, def.window_attr, def.window_attr);
  if (w == 0) return;
  kit::window_title(kTitle, def.window_attr);
  if (def.open_hook) def.open_hook();
  kit::cursor_hide();

  kit::window_activate(w);
  show_category(def, dirs);

  kit::window_activate(w);
  kit::window_close();
}

}  // namespace

std::string help_page_prompt(int page, bool last, std::uint8_t border_char) {
  const std::string five(5, static_cast<char>(border_char));
  // Each result is nine characters long, 5 + 4 or 9, so a new prompt fully covers the old one.
  if (page > 0 && !last) return "PgUp/PgDn";
  if (page > 0) return five + "PgUp";
  if (!last) return five + "PgDn";
  return std::string(9, static_cast<char>(border_char));
}

kit::Key help_second_key() { return kit::bios_char_key(0x1C); }

int define_help(kit::HelpDefinition def, std::vector<std::string> dirs) {
  // An alternate key of 0 counts as not given; a caller's own key is kept.
  if (def.alt_hot_key == 0) def.alt_hot_key = help_second_key();
  int status = kit::help_define(std::move(def));
  // The closure owns the directories, because the display runs long after this call has returned.
  kit::set_help_display([dirs = std::move(dirs)] { show_help_window(dirs); });
  return status;
}

}  // namespace kelpday
