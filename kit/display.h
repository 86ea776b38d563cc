// What the kit needs of a terminal: a place to send the screen, a bell and
// its size. The ncurses renderer is one; tests may attach their own.
#pragma once

#include "kit/screen.h"

namespace kelpday::kit {

class Display {
 public:
  virtual ~Display() = default;
  // Brings the terminal up to date with the screen.
  virtual void update(const Screen& screen) = 0;
  virtual void bell() = 0;
  // Whether the terminal has at least 80 x 25 cells.
  virtual bool big_enough() const = 0;
  // The terminal's size.
  virtual int rows() const = 0;
  virtual int cols() const = 0;
};

}  // namespace kelpday::kit
