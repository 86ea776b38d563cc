// The renderer: the kit's screen of cells on a real terminal, through
// ncursesw. The only part of the kit that knows ncurses.
//
// CP437 bytes are shown as their Unicode characters in a UTF-8 locale and
// as ASCII or line-drawing (ACS) stand-ins elsewhere. PC attributes become
// colour pairs (PC and ANSI colour numbers swap blue and red; the blink bit
// is a bright background where the terminal has 16 colours); without colour,
// or with NO_COLOR set, they are mapped to normal, bold and reverse as on a
// monochrome adapter. update() sends only the cells that changed since the
// last update; redraw() repaints everything. While the terminal is smaller
// than 80 x 25 it shows a plain notice instead of the screen.
//
//   Renderer r({});               // stdin/stdout, $TERM
//   r.update(kit_state().screen);
#pragma once

#include <cstdio>
#include <string>

#include "kit/display.h"
#include "kit/screen.h"

struct screen;  // ncurses' SCREEN

namespace kelpday::kit {

enum class Charset { kAuto, kUnicode, kAscii };
enum class ColorMode { kAuto, kColor, kMono };

struct RendererOptions {
  std::FILE* out = nullptr;            // nullptr: stdout
  std::FILE* in = nullptr;             // nullptr: stdin
  std::string term{};                  // empty: $TERM
  Charset charset = Charset::kAuto;    // auto: UTF-8 locale or not
  ColorMode color = ColorMode::kAuto;  // auto: the terminal's, NO_COLOR
};

// What a PC attribute becomes on a colour terminal with `colors` colours:
// ANSI colour numbers and whether bold stands for the bright foreground.
struct TermColors {
  int fg = 7;
  int bg = 0;
  bool bold = false;
  friend bool operator==(const TermColors&, const TermColors&) = default;
};
TermColors attr_to_colors(unsigned char attr, int colors);
// The PC colour number (bit 0 blue) as an ANSI one (bit 0 red).
int pc_to_ansi(int pc);

// Monochrome: what an attribute becomes without colour.
struct MonoStyle {
  bool bold = false;
  bool reverse = false;
  bool underline = false;
  friend bool operator==(const MonoStyle&, const MonoStyle&) = default;
};
MonoStyle attr_to_mono(unsigned char attr);

// The notice shown while the terminal is too small.
inline constexpr const char* kTooSmallNotice = "Terminal too small: 80 x 25 needed";

class Renderer : public Display {
 public:
  explicit Renderer(const RendererOptions& options);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // False when the terminal could not be set up (reason()): an unknown
  // type, or one that cannot place the cursor.
  bool ok() const { return ok_; }
  const std::string& reason() const { return reason_; }

  void update(const Screen& screen) override;
  void redraw(const Screen& screen);
  void bell() override;
  bool big_enough() const override;
  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  // Where the 80 x 25 screen starts on a larger terminal: centred.
  int top() const { return big_enough() ? (rows_ - kRows) / 2 : 0; }
  int left() const { return big_enough() ? (cols_ - kCols) / 2 : 0; }
  bool unicode() const { return unicode_; }
  bool color() const { return color_; }

  // The terminal changed its size: take the new size and repaint.
  void resize(int rows, int cols, const Screen& screen);
  // Switches the terminal's mouse reports on (level > 0) or off.
  void set_mouse(int level);
  // Whether the terminal can report the mouse at all.
  bool has_mouse() const { return has_mouse_; }
  // Gives the terminal's modes back for a child program, which writes on
  // the screen as the program left it, and takes them again; resume
  // repaints everything.
  void suspend();
  void resume(const Screen& screen);
  bool suspended() const { return suspended_; }

 private:
  void paint(const Screen& screen, bool all);
  void put_cell(int row, int col, const Cell& cell);
  short pair_for(unsigned char attr);

  struct ::screen* term_ = nullptr;
  std::FILE* out_ = nullptr;
  bool ok_ = false;
  std::string reason_{};
  bool unicode_ = false;
  bool color_ = false;
  int colors_ = 0;
  int rows_ = 0;
  int cols_ = 0;
  bool suspended_ = false;
  bool valid_ = false;   // whether shown_ matches the terminal
  bool notice_ = false;  // the too-small notice is up
  int mouse_level_ = 0;
  bool has_mouse_ = false;
  Screen shown_;
  short pairs_[256] = {};
  short next_pair_ = 1;
};

}  // namespace kelpday::kit
