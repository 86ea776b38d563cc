// A scratch BBS for the tests of the command-line modes: KELPDAY.CFG over
// DISP and KDAT, and kelpday's command line run in the process with a clock
// that the test sets.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "common/config.h"
#include "common/error_testing.h"
#include "tests/reference/bbs_fixture.h"

namespace kelpday::testing {

class CliBbs : public ScratchBbs {
 protected:
  CliBbs() {
    ConfigRecord c;
    set_path_text(c.display_path, "DISP\\");
    set_path_text(c.data_path, "KDAT\\");
    c.log_on = 1;
    const auto bytes = encode_config(c);
    dir_.write(kConfigFileName, std::string(bytes.begin(), bytes.end()));
  }
  ~CliBbs() override {
    record_reset();
    config = ConfigRecord{};
  }

  // Runs kelpday with the arguments on a date; the exit status (error_exit's
  // code when it ends the program). out_ and err_ hold what it told.
  int kelpday(const std::vector<std::string>& args, const CivilDate& today) {
    out_.str("");
    err_.str("");
    FixedClock clock(today);
    int status = 0;
    const int code = ErrorExitTrap::exit_code_of(
        [&] { status = run_command_line(parse_options(args), clock, out_, err_); });
    record_reset();
    return code == -1000 ? status : code;
  }

  ErrorExitTrap trap_;
  std::ostringstream out_;
  std::ostringstream err_;
};

}  // namespace kelpday::testing
