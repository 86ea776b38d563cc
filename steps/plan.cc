#include "steps/plan.h"

namespace kelpday {

const char* action_name(Action action) {
  switch (action) {
    case Action::rotate:
      return "rotate";
    case Action::move:
      return "move";
    case Action::copy:
      return "copy";
    case Action::remove:
      return "delete";
  }
  return "";
}

RunSettings run_settings(const ConfigRecord& config) {
  return {path_text(config.display_path), path_text(config.data_path)};
}

std::vector<std::string> changed_directories(const RunSettings& settings) {
  return {settings.display_path, settings.data_path};
}

}  // namespace kelpday
