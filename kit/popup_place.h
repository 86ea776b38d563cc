// Where the error and question pop-ups open: two rows below the cursor
// (four above it from row 21 on), at the cursor's column or ending in
// column 79. While a form's window keeps pop-ups clear of it, a box that
// would fall on the window's rows goes just above the window instead (below
// it when there is no room above), so it never covers a field or the frame
// around one.
//
//   PopupsClearOfWindow clear;           // the current window, the form's
//   std::optional<PopupPlace> at = popup_place(message.size() + 3);
#pragma once

#include <optional>

namespace kelpday::kit {

struct PopupPlace {
  int top = 0;
  int left = 0;
};

// The top-left corner of a box of three rows from `left` to `left + width`;
// nullopt when it does not fit the screen's width.
std::optional<PopupPlace> popup_place(int width);

// For its lifetime, pop-ups keep clear of the rows of the window that is
// current when it is made (border included); the band before it comes back
// after it.
class PopupsClearOfWindow {
 public:
  PopupsClearOfWindow();
  ~PopupsClearOfWindow();
  PopupsClearOfWindow(const PopupsClearOfWindow&) = delete;
  PopupsClearOfWindow& operator=(const PopupsClearOfWindow&) = delete;

 private:
  int saved_top_;
  int saved_bottom_;
};

}  // namespace kelpday::kit
