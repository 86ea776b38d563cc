// The standard streams of a program, checked as GNU tools check them.
//
// At start, a standard descriptor (0, 1, 2) that is closed is filled with
// /dev/null opened the wrong way round, so that no file the program opens
// takes its number (a data file written by what was meant for standard
// output) and every read or write on it still fails as on a closed one.
// At the end, standard output is flushed and closed: a write that failed on
// the way, or a flush or close that fails, is a failure of the program.
#pragma once

#include <ostream>

namespace kelpday {

void hold_standard_descriptors();

// Flushes `out` (std::cout) and C's stdout, then closes descriptor 1.
// false when any write, the flush or the close failed, with the reason in
// err (0 when the system gave none). A standard output that was closed at
// start and never written is no failure.
bool close_standard_output(std::ostream& out, int& err);

}  // namespace kelpday
