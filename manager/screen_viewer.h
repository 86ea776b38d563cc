// The screen viewer: a display file as a caller sees it, on the whole 80 x
// 25 screen. Row 0 is a title line that says which file it is and why; the
// 24 rows below show the file's cells (platform/ansi_screen.h: CP437
// glyphs, the 16 colours, blink, the cursor movements of ANSI art).
//
//   PreviewScreens source(...);        // or a prepared file of View
//   view_screen(source);
//
// Keys: PgDn and PgUp a page of a file longer than the screen, Home its
// top; + and - (grey or main keyboard) the day after and before, where the
// source has days; P the plain .BBS form and back; Esc leaves. A move that
// cannot be made rings the bell.
#pragma once

#include <string>

namespace kelpday {

class ScreenSource {
 public:
  virtual ~ScreenSource() = default;
  // The bytes of the file shown (empty: nothing), and the title line,
  // which the viewer asks for after the bytes, so that it can say why
  // they could not be read.
  virtual std::string bytes() = 0;
  virtual std::string title() = 0;
  // Moves by `delta` days; false when the source has no days there.
  virtual bool step_day(int delta) = 0;
  // Switches between the .CLR and the .BBS form.
  virtual void toggle_plain() = 0;
};

inline constexpr int kScreenRows = 24;  // rows of the file shown at once

void view_screen(ScreenSource& source);

}  // namespace kelpday
