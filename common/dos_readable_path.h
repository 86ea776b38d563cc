// Whether the DOS programs can read a directory as KELPDAY.CFG holds it:
// KELPDAY.CFG may be shared with DOS copies of the schedule, which take
// only '\' as the separator (this port takes '/' too) and names of at most
// eight characters and an extension of three.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelpday {

// Why the DOS programs cannot use the path, in a few words that a popup
// can hold beside a field's name; nullopt when they can.
std::optional<std::string> dos_unreadable_reason(std::string_view path);

}  // namespace kelpday
