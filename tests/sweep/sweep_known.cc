#include "tests/sweep/sweep_known.h"

#include <gtest/gtest.h>

#include <regex>

namespace kelpday::testing {

const std::vector<KnownFault>& known_faults() {
  static const std::vector<KnownFault> faults = {
      {"kelpday --run", R"(kill on .*: left DISP/\.kelpday-\w+ behind after the next run$)",
       "a run killed while it replaces a display file leaves its temporary file in the display "
       "directory for good: no later run removes it"},
      {"kelpday --run", R"(^rename #\d+ EIO on KDAT/XMAS\.(CLR|BBS): did not complete, yet ended with status 0)",
       "a move whose rename fails for another reason than a missing source is passed over in silence"},
      {"kelpday --run", R"(^unlink #\d+ EIO on DISP/OLD\.(CLR|BBS): did not complete, yet ended with status 0)",
       "a delete whose unlink fails for another reason than a missing file is passed over in silence"},
      {"kdypack", R"(: left KDYTEMP\.220 behind$)",
       "a pack that fails leaves KDYTEMP.220 behind"},
      {"kdypack", R"(said nothing that names)",
       "a pack that fails says on standard error neither which file failed nor why (only the log's "
       "\"File I/O Error\")"},
      {"kdycvt", R"(KELPDAY\.DAT is neither its old version)",
       "kdycvt writes KELPDAY.DAT in place: a failed or killed conversion leaves a partial or holed "
       "data file where the old one (or none) was"},
      {"kdycvt", R"(said nothing that names)",
       "a conversion that fails says on standard error neither which file failed nor why"},
      {"kdycvt", R"(kill on .*: left \.kelpday-\w+ behind after the next run$)",
       "a conversion killed while it replaces KELPDAY.CFG leaves the temporary file for good"},
      {"manager Config", R"(kill on .*: left \.kelpday-\w+ behind after the next run$)",
       "a Config save killed while it replaces KELPDAY.CFG leaves the temporary file for good"},
  };
  return faults;
}

int expect_known_faults(const std::string& operation, const std::vector<std::string>& violations) {
  int known = 0;
  std::vector<bool> shown(known_faults().size(), false);
  for (const std::string& v : violations) {
    bool explained = false;
    for (std::size_t i = 0; i < known_faults().size(); ++i) {
      const KnownFault& k = known_faults()[i];
      if (operation == k.operation && std::regex_search(v, std::regex(k.shows))) {
        explained = shown[i] = true;
      }
    }
    if (explained) {
      ++known;
    } else {
      ADD_FAILURE() << operation << ": " << v;
    }
  }
  for (std::size_t i = 0; i < known_faults().size(); ++i) {
    const KnownFault& k = known_faults()[i];
    if (operation == k.operation && !shown[i]) {
      ADD_FAILURE() << operation << ": the known fault \"" << k.what
                    << "\" no longer shows: take it out of the list";
    }
  }
  return known;
}

}  // namespace kelpday::testing
