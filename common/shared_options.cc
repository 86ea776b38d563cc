#include "common/shared_options.h"

#include "common/tool_options.h"
#include "common/version_text.h"
#include "platform/printable_text.h"

namespace kelpday {

std::vector<option> with_shared_long_options(std::initializer_list<option> own) {
  std::vector<option> all(own);
  all.push_back({"directory", required_argument, nullptr, 'C'});
  all.push_back({"wait", required_argument, nullptr, 'w'});
  all.push_back({"help", no_argument, nullptr, 'h'});
  all.push_back({"version", no_argument, nullptr, 'V'});
  all.push_back({nullptr, 0, nullptr, 0});
  return all;
}

bool take_shared_option(int opt, const char* value, SharedOptions& options, std::string& refusal) {
  switch (opt) {
    case 'C':
      if (*value == '\0') {
        refusal = "option '-C' needs a directory, not ''";
      } else {
        options.directories.emplace_back(value);
      }
      return true;
    case 'w':
      options.wait_given = true;
      if (const std::optional<int> seconds = parse_wait_seconds(value)) {
        options.wait_seconds = *seconds;
      } else {
        refusal = "invalid wait '" + printable(value) + "' (give whole seconds, 0 to 86400)";
      }
      return true;
    case 'h':
      options.help = true;
      return true;
    case 'V':
      options.version = true;
      return true;
    default:
      return false;
  }
}

std::optional<int> answer_help_or_version(const SharedOptions& options, std::string_view help,
                                          std::string_view program, std::ostream& out) {
  if (options.help) {
    out << help;
  } else if (options.version) {
    out << version_text(program);
  } else {
    return std::nullopt;
  }
  return 0;
}

std::string option_refusal(char** argv, int code) {
  const std::string option = printable(refused_option(argv, code));
  return code == ':' ? "option '" + option + "' needs an argument"
                     : "unknown option '" + option + "'";
}

}  // namespace kelpday
