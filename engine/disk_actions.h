// The steps of a schedule run carried out on the disk (see actions.h).
#pragma once

#include "engine/actions.h"

namespace kelpday {

class DiskActions : public ScheduleActions {
 public:
  using ScheduleActions::ScheduleActions;
  bool copy(const std::string& source, const std::string& target) override;
  void move(const std::string& source, const std::string& target) override;
  void remove(const std::string& target) override;
  bool write_record(std::uint64_t index) override;
};

}  // namespace kelpday
