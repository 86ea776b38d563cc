/*
 * Checks that a failure copied out of the shared record outlives a later one and can be put back.
 */
#include "platform/io_failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/file.h"
#include "platform/file_test_fixture.h"

namespace kelpday {
namespace {

TEST_F(FileTest, SavedFailureCanBePutBack) {
  File f;
  EXPECT_FALSE(f.open("FIRST.DAT", "rb"));
  // A copy, not a reference: the second failed open overwrites the record.
  IoFailure saved = last_io_failure();
  EXPECT_FALSE(f.open("SECOND.DAT", "rb"));
  set_io_failure(saved);
  EXPECT_EQ(last_io_failure().name, "FIRST.DAT");
}

}  // namespace
}  // namespace kelpday
