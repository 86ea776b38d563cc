// The manager's writing commands as operations of the fault sweep: Add,
// Edit, Delete, the Config save and Rotate, typed at the real program in
// an emulated terminal over a schedule of two records. The shim counts
// from the first key, so the program's start-up is not part of a command.
#pragma once

#include "tests/sweep/fault_sweep.h"

namespace kelpday::testing {

Operation manager_add();
Operation manager_edit();
Operation manager_delete();
Operation manager_config_save();
// File > Rotate over a schedule of two rotations, and the same schedule run
// by `kelpday --run`: the two front ends of one run sequence.
Operation manager_rotate();
Operation rotate_by_run();

}  // namespace kelpday::testing
