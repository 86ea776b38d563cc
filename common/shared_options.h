// The options that kelpday, kdypack and kdycvt all take, read one way:
// -C/--directory DIR (more than once, each relative to the one before),
// -w/--wait SECONDS, -h/--help and -V/--version, with the same messages for
// a value refused and for the option getopt_long itself refused.
#pragma once

#include <getopt.h>

#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/schedule_lock.h"

namespace kelpday {

struct SharedOptions {
  std::vector<std::string> directories;  // -C, in order
  int wait_seconds = kDefaultLockWaitSeconds;
  bool wait_given = false;
  bool help = false;
  bool version = false;
};

// The short options of the four, for a getopt_long string after the
// program's own.
inline constexpr std::string_view kSharedShortOptions = "C:w:hV";

// A program's own long options followed by the four's, ended as
// getopt_long wants.
std::vector<option> with_shared_long_options(std::initializer_list<option> own);

// Takes an option getopt_long returned when it is one of the four: true,
// with `refusal` set to the message when its value is refused (an empty
// directory, a wait that is not 0 to 86400 seconds). false for any other.
bool take_shared_option(int opt, const char* value, SharedOptions& options, std::string& refusal);

// A program that answers -h and -V as soon as it reads them: the help, or
// the program's version line, written on `out` and the exit status 0;
// nullopt when neither was asked for.
std::optional<int> answer_help_or_version(const SharedOptions& options, std::string_view help,
                                          std::string_view program, std::ostream& out);

// The message for the option getopt_long refused, as `code` (':' for a
// missing argument, anything else an unknown option).
std::string option_refusal(char** argv, int code);

}  // namespace kelpday
