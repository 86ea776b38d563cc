// The fixture of the file services' unit tests: a scratch directory as the
// current one.
#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string_view>

#include "platform/scratch_dir.h"

namespace kelpday {

class FileTest : public ::testing::Test {
 protected:
  void make_read_only(std::string_view name) { ASSERT_EQ(::chmod(dir_.at(name).c_str(), 0444), 0); }
  testing::ScratchDir dir_;
};

}  // namespace kelpday
