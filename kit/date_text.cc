#include "kit/date_text.h"

#include <cstdio>

namespace kelpday::kit {

std::string date_text(const CivilDate& date) {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  const char* month = date.month >= 1 && date.month <= 12 ? kMonths[date.month - 1] : "";
  char year[16];
  std::snprintf(year, sizeof year, "%d", date.year);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %u, %s", month, static_cast<unsigned>(date.day), year);
  return buf;
}

}  // namespace kelpday::kit
