#include "tests/sweep/sweep_known.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kelpday::testing {
namespace {

// Whether the text holds the parts of a pattern ("*" between them) in order.
bool shows(const std::string& text, const std::string& pattern) {
  std::size_t at = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t star = pattern.find('*', from);
    const std::string part =
        pattern.substr(from, star == std::string::npos ? std::string::npos : star - from);
    at = text.find(part, at);
    if (at == std::string::npos) return false;
    at += part.size();
    if (star == std::string::npos) return true;
    from = star + 1;
  }
}

}  // namespace

const std::vector<KnownFault>& known_faults() {
  static const std::vector<KnownFault> faults = {
      // Kept on purpose: the packed schedule stays for the sysop to put in
      // place by hand, as kdypack(1) says for status 255.
      {"kdypack", "rename #* on KDYTEMP.220: left KDYTEMP.220 behind",
       "a pack whose final rename fails (status 255) leaves KDYTEMP.220, the packed schedule, "
       "beside the unchanged KELPDAY.DAT"},
  };
  return faults;
}

int expect_known_faults(const std::string& operation, const std::vector<std::string>& violations) {
  int known = 0;
  std::vector<bool> shown(known_faults().size(), false);
  for (const std::string& v : violations) {
    bool explained = false;
    // The loop does not stop at the first match: one violation may show several entries, yet it is
    // counted once.
    for (std::size_t i = 0; i < known_faults().size(); ++i) {
      const KnownFault& k = known_faults()[i];
      if (operation == k.operation && shows(v, k.shows)) {
        explained = shown[i] = true;
      }
    }
    if (explained) {
      std::printf("known: %s: %s\n", operation.c_str(), v.c_str());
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
