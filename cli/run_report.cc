#include "cli/run_report.h"

#include "cli/mode_support.h"
#include "engine/day_stamp.h"
#include "engine/planner.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

// A stamp of 0 is ruled out before its form is asked for, so it never gets the DOS note.
bool dos_stamp(std::uint16_t stamp) { return stamp != 0 && stamp_form(stamp) == StampForm::dos; }

std::string describe_write(const ScheduleRecord& r) {
  std::string text = "next alternative " + std::to_string(r.next_index);
  // Only mode 1 counts days from the last rotation, so only there does the day belong in the line.
  if (r.rotation_mode == 1) {
    text += ", last rotation on day " + std::to_string(r.last_run_or_month);
    if (dos_stamp(r.last_run_or_month)) text += " (DOS stamp)";
  }
  return text;
}

}  // namespace

std::string describe_record(const ScheduleRecord& r, const CivilDate& today) {
  std::string text;
  switch (r.kind) {
    case 1:
      text = "rotate ";
      if (r.rotation_mode == 1) {
        text += "every " + std::to_string(r.rotation_arg) + " days, last ";
        // Stamp 0: never rotated.
        text += r.last_run_or_month == 0 ? std::string("never")
                                         : "on day " + std::to_string(r.last_run_or_month);
        if (dos_stamp(r.last_run_or_month)) {
          text += " (DOS stamp of " + iso_date(stamp_date(r.last_run_or_month, today)) + ")";
        }
      } else if (r.rotation_mode == 2) {
        const char* name = weekday_name(r.rotation_arg);
        text += name != nullptr ? std::string("on ") + name + "s"
                                : "on weekday " + std::to_string(r.rotation_arg) + " (never)";
      } else {
        text += "on every run";
      }
      text += ", alternative " + std::to_string(r.next_index) + " next";
      break;
    case 2:
    case 3:
    case 4: {
      static constexpr const char* kVerbs[] = {"move online", "copy online", "delete offline"};
      text = std::string(kVerbs[r.kind - 2]) + " on " + two_digits(r.last_run_or_month) + "-" +
             two_digits(r.day);
      break;
    }
    case 0:
      return "deleted record";
    default:
      return "record of kind " + std::to_string(r.kind);
  }
  if (r.bbs_only != 0) text += ", .BBS only";
  return text;
}

// One line for a step: the imperative for a dry run, the past for a run.
std::string describe_step(const Step& s) {
  const bool planned = s.result == StepResult::planned;
  const std::string from = printable(s.source);
  const std::string to = printable(s.target);
  const std::string reason = printable(s.reason);
  switch (s.kind) {
    case StepKind::copy:
      if (s.result == StepResult::failed)
        return "cannot copy " + from + " to " + to + ": " + reason;
      return std::string(planned ? "copy " : "copied ") + from + " to " + to + " (" +
             std::to_string(s.bytes) + " bytes)";
    case StepKind::move:
      if (s.result == StepResult::failed) {
        return "cannot move " + from + " to " + to + ", which stays as it is: " + reason;
      }
      if (s.result == StepResult::nothing_to_do)
        return to + " stays as it is: " + from + " is not there";
      return std::string(planned ? "move " : "moved ") + from + " to " + to;
    case StepKind::remove:
      if (s.result == StepResult::failed) return "cannot delete " + to + ": " + reason;
      if (s.result == StepResult::nothing_to_do) return to + " is already gone";
      return std::string(planned ? "delete " : "deleted ") + to;
    case StepKind::write_record: {
      const std::string index = std::to_string(s.index);
      if (s.result == StepResult::failed)
        return "cannot write record " + index + " back: " + reason;
      return std::string(planned ? "write record " : "wrote record ") + index +
             " back: " + describe_write(s.record);
    }
  }
  return {};
}

std::string record_label(const RecordPlan& plan) {
  return "#" + std::to_string(plan.index) + " " + printable(trimmed_name(plan.record.display_name));
}

std::string describe_failure(const RecordOutcome& outcome) {
  // The first failed step speaks for the record, so a record gets one line even if several steps
  // failed.
  for (const Step& s : outcome.steps) {
    if (s.result == StepResult::failed) return describe_step(s);
  }
  return printable(outcome.reason);
}

// The label is made when a line needs it: most records of a quiet run tell
// nothing.
void RunReport::record(const RecordPlan& plan) {
  labelled_ = false;
  failures_.due(plan.index, held_);
}

const std::string& RunReport::label(const RecordPlan& plan) {
  if (!labelled_) {
    label_ = record_label(plan);
    labelled_ = true;
  }
  return label_;
}

void RunReport::step(const RecordPlan& plan, const Step& s) {
  if (verbose_ && s.result != StepResult::failed) {
    out_ << prefix_ + label(plan) + ": " + describe_step(s) + "\n";
  }
}

void RunReport::finished(const RecordPlan& plan, const RecordOutcome& outcome) {
  if (!outcome.failed) return;
  failures_.failed(plan.index, day_, label(plan), describe_failure(outcome), held_);
}

// Due records and outcomes are matched by position, so the plan must be the one that this outcome
// came from.
void RunReport::replay(const RunPlan& plan, const RunOutcome& outcome) {
  for (std::size_t i = 0; i < outcome.records.size(); ++i) {
    record(plan.due[i]);
    for (const Step& s : outcome.records[i].steps) step(plan.due[i], s);
    finished(plan.due[i], outcome.records[i]);
  }
}

}  // namespace kelpday
