// The steps of a schedule run told, not carried out: a dry run (see
// actions.h). Nothing is written, created, renamed or deleted.
//
// Each step is checked against the files as they are now: a copy whose
// source cannot be opened for reading, or whose destination could not be
// replaced (missing directory, read-only file or file system), is reported
// as failed, and the run ends there as a real run would; a move onto such a
// destination is reported as failed and the run goes on. A dry run does not
// foresee what earlier steps of the same run would change on the disk.
#pragma once

#include "engine/actions.h"

namespace kelpday {

class PlanActions : public ScheduleActions {
 public:
  using ScheduleActions::ScheduleActions;
  bool copy(const std::string& source, const std::string& target) override;
  void move(const std::string& source, const std::string& target) override;
  void remove(const std::string& target) override;
  bool write_record(std::uint64_t index) override;
};

}  // namespace kelpday
