#include "kit/terminal_type.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kelpday::kit {
namespace {

TEST(TerminalType, TypesThatCannotShowTheScreenAreNamedWithTheReason) {
  struct Case {
    const char* type;
    std::optional<std::string> problem;
  } cases[] = {
      {"xterm-256color", std::nullopt},
      {"linux", std::nullopt},
      {"vt100", std::nullopt},
      {"dumb", "the terminal type dumb cannot place the cursor"},
      {"no-such-terminal", "the terminal type no-such-terminal is unknown"},
  };
  std::FILE* out = std::tmpfile();
  for (const Case& c : cases)
    EXPECT_EQ(terminal_type_problem(c.type, fileno(out)), c.problem) << c.type;
  std::fclose(out);
}

}  // namespace
}  // namespace kelpday::kit
