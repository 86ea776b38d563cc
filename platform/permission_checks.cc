#include "platform/permission_checks.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>
#include <thread>

namespace kelpday::testing {

bool with_permission_checks(const std::function<void()>& body) {
  bool dropped = false;
  std::exception_ptr thrown;
  std::thread([&] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
      data[cap / 32].effective &= ~(1u << (cap % 32));
    }
    // The raw call changes this thread alone.
    if (::syscall(SYS_capset, &header, data) != 0) return;
    dropped = true;
    try {
      body();
    } catch (...) {
      thrown = std::current_exception();
    }
  }).join();
  if (thrown) std::rethrow_exception(thrown);
  return dropped;
}

}  // namespace kelpday::testing
