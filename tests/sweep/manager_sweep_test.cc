// The fault sweep over the manager's writing commands: Add, Edit, Delete,
// the Config save and Rotate, typed at the real program in an emulated
// terminal. The program's start-up is not part of the sweep: the shim
// counts from the first key. A command that fails must say so on screen,
// naming the file; Rotate holds the invariants of the schedule runs.
#include <gtest/gtest.h>

#include "tests/sweep/manager_operations.h"
#include "tests/sweep/sweep_counts.h"

namespace kelpday::testing {
namespace {

struct Row {
  const char* test_name;
  Operation (*make)();
};

const Row kOperations[] = {
    {"Add", &manager_add},       {"Edit", &manager_edit},
    {"Delete", &manager_delete}, {"ConfigSave", &manager_config_save},
    {"Rotate", &manager_rotate},
};

class ManagerSweep : public ::testing::TestWithParam<Row> {};

TEST_P(ManagerSweep, EveryFaultPointHolds) { sweep_and_record(GetParam().make()); }

INSTANTIATE_TEST_SUITE_P(Commands, ManagerSweep, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.test_name);
                         });

}  // namespace
}  // namespace kelpday::testing
