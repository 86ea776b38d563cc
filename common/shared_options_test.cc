#include "common/shared_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/version_text.h"

namespace kelpday {
namespace {

// Reads `words` (after a program name) with the shared options and one of
// the program's own, -x; returns the refusal, empty when none.
std::string read(std::vector<std::string> words, SharedOptions& options) {
  words.insert(words.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::vector<option> longs =
      with_shared_long_options({{"extra", no_argument, nullptr, 'x'}});
  const std::string shorts = ":x" + std::string(kSharedShortOptions);
  ::optind = 0;
  ::opterr = 0;
  for (int opt; (opt = ::getopt_long(static_cast<int>(argv.size() - 1), argv.data(), shorts.c_str(),
                                     longs.data(), nullptr)) != -1;) {
    std::string refusal;
    if (take_shared_option(opt, ::optarg, options, refusal)) {
      if (!refusal.empty()) return refusal;
    } else if (opt != 'x') {
      return option_refusal(argv.data(), opt);
    }
  }
  return "";
}

TEST(SharedOptions, TakesTheFourInEitherForm) {
  SharedOptions o;
  EXPECT_EQ(read({"-C", "/srv/bbs", "--directory=KDAT", "-x", "-w", "5"}, o), "");
  EXPECT_EQ(o.directories, (std::vector<std::string>{"/srv/bbs", "KDAT"}));
  EXPECT_EQ(o.wait_seconds, 5);
  EXPECT_TRUE(o.wait_given);
  EXPECT_FALSE(o.help || o.version);
  SharedOptions defaults;
  EXPECT_EQ(read({"--help", "-V", "--extra"}, defaults), "");
  EXPECT_TRUE(defaults.help && defaults.version);
  EXPECT_EQ(defaults.wait_seconds, kDefaultLockWaitSeconds);
  EXPECT_FALSE(defaults.wait_given);
  EXPECT_TRUE(defaults.directories.empty());
}

TEST(SharedOptions, RefusalsNameWhatWasRefused) {
  struct Case {
    std::vector<std::string> words;
    const char* refusal;
  };
  const Case cases[] = {
      {{"-C", ""}, "option '-C' needs a directory, not ''"},
      {{"--directory="}, "option '-C' needs a directory, not ''"},
      {{"-w", "soon"}, "invalid wait 'soon' (give whole seconds, 0 to 86400)"},
      {{"--wait=86401"}, "invalid wait '86401' (give whole seconds, 0 to 86400)"},
      {{"-w", "\x1b[2J"}, "invalid wait '?[2J' (give whole seconds, 0 to 86400)"},
      {{"-w"}, "option '-w' needs an argument"},
      {{"--wait"}, "option '--wait' needs an argument"},
      {{"-q"}, "unknown option '-q'"},
      {{"--frob=1"}, "unknown option '--frob=1'"},
  };
  for (const Case& c : cases) {
    SharedOptions o;
    EXPECT_EQ(read(c.words, o), c.refusal) << c.words[0];
  }
}

TEST(SharedOptions, HelpOrVersionAnsweredWhenAsked) {
  std::ostringstream out;
  SharedOptions neither;
  EXPECT_EQ(answer_help_or_version(neither, "Usage: prog\n", "prog", out), std::nullopt);
  EXPECT_EQ(out.str(), "");
  SharedOptions help;
  help.help = true;
  EXPECT_EQ(answer_help_or_version(help, "Usage: prog\n", "prog", out), 0);
  EXPECT_EQ(out.str(), "Usage: prog\n");
  SharedOptions version;
  version.version = true;
  std::ostringstream version_out;
  EXPECT_EQ(answer_help_or_version(version, "Usage: prog\n", "prog", version_out), 0);
  EXPECT_EQ(version_out.str(), version_text("prog"));
  EXPECT_EQ(version_out.str().rfind("prog ", 0), 0u) << version_out.str();
}

}  // namespace
}  // namespace kelpday
