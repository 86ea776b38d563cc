#include "run/root_directory.h"

#include "platform/dos_path.h"

namespace kelpday {

RootDirectory root_directory(const RunSettings& settings) {
  if (resolves_to_host_root(settings.display_path)) {
    return {"Spitfire Display Path", settings.display_path};
  }
  if (resolves_to_host_root(settings.data_path)) return {"KELPDAY Data Path", settings.data_path};
  return {};
}

}  // namespace kelpday
