// Today's date in the kit's long form, "%s %u, %s": month name, day, comma,
// four-digit year ("January 4, 2027"), as the title line shows it.
#pragma once

#include <string>

#include "platform/clock.h"

namespace kelpday::kit {

std::string date_text(const CivilDate& date);

}  // namespace kelpday::kit
