// model_days against the days planned and carried out whole (plan_run,
// execute_plan) on the same model: a random schedule (fixed seeds) over
// few names, so that records share files, must give the same plans, steps
// and records day for day.
#include "engine/day_runs.h"

#include <gtest/gtest.h>

#include <random>

#include "commit/disk_probe.h"
#include "steps/calendar.h"
#include "tests/reference/bbs_fixture.h"

namespace kelpday::testing {
namespace {

std::string described(const CivilDate& date, const RecordPlan& p, const RecordOutcome& o) {
  std::string text = iso_date(date) + " #" + std::to_string(p.index) + " " + action_name(p.action) +
                     " " + std::to_string(p.alternative) + (o.failed ? " fails: " + o.reason : "");
  if (p.write_back) text += " back " + std::to_string(p.write_back->next_index);
  for (const Step& s : o.steps) {
    text += " | " + std::to_string(static_cast<int>(s.kind)) + "/" +
            std::to_string(static_cast<int>(s.result)) + " " + s.source + ">" + s.target + " " +
            s.reason;
  }
  return text;
}

class ModelDays : public ScratchBbs {};

TEST_F(ModelDays, AgreeWithWholeDaysOnTheModel) {
  const CivilDate first = make_date(2027, 12, 1);
  constexpr long kDays = 120;
  // The last seed's every-N-days rotations, some never rotated (holding 0)
  // among day counts, take the schedule's form when first stamped.
  for (unsigned seed : {1u, 99u, 4242u, 2027u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::vector<ScheduleRecord> start = random_records(rng, 40);
    if (seed == 2027u) {
      int every_n_days = 0;
      for (ScheduleRecord& r : start) {
        if (r.kind == 1 && r.rotation_mode == 1 && every_n_days++ % 2 == 0) r.last_run_or_month = 0;
      }
      ASSERT_GT(every_n_days, 2);
    }
    for (const char* s : kSourceNames) {
      for (const char* ext : {".C0", ".C1", ".B0", ".B1", ".B2", ".CLR", ".BBS"}) {
        if (pick(rng, 4) != 0) dir_.write(std::string("KDAT/") + s + ext, s);
      }
    }

    std::vector<std::string> whole;
    std::vector<ScheduleRecord> by_day = start;
    {
      DiskProbe probe;
      SimulatedFiles files(probe);
      MemoryRecords store(by_day);
      for (long d = 0; d < kDays; ++d) {
        const CivilDate date = add_days(first, d);
        const RunPlan plan = plan_run(settings_, by_day, date);
        const RunOutcome run = execute_plan(plan, files, store);
        for (std::size_t i = 0; i < run.records.size(); ++i) {
          whole.push_back(described(date, plan.due[i], run.records[i]));
        }
      }
    }
    std::vector<std::string> modelled;
    std::vector<ScheduleRecord> records = start;
    DiskProbe probe;
    SimulatedFiles files(probe);
    model_days(settings_, records, first, kDays, files,
               [&](const CivilDate& date, const RecordPlan& p, const RecordOutcome& o) {
                 modelled.push_back(described(date, p, o));
               });
    EXPECT_GT(whole.size(), 300u);
    EXPECT_EQ(modelled, whole);
    ASSERT_EQ(records.size(), by_day.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(encode_record(records[i]), encode_record(by_day[i])) << i;
    }
  }
}

}  // namespace
}  // namespace kelpday::testing
