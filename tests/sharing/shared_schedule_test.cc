// One schedule shared with the DOS KELPDAY across new years: on each day
// the DOS program (a model written from its formats, dos_model.h) runs, or
// kelpday --run (with or without --catch-up), or neither, in several
// patterns. After every day the data file and the display files must be
// what they should be: the DOS program's run on its days, and on this
// side's days the rotations due by the real dates of the last rotations,
// with a catch-up making up the missed days of the records the DOS program
// left as this side left them. Any other day is a divergence.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <tuple>

#include "cli/cli_fixture.h"
#include "tests/sharing/dos_model.h"

namespace kelpday::testing {
namespace {

enum class Who { nobody, dos, kelpday };

struct Pattern {
  const char* name;
  Who (*who)(const ModelDate& date, std::mt19937& random);
};

const Pattern kPatterns[] = {
    {"alternate days",
     [](const ModelDate& d, std::mt19937&) { return d.number % 2 == 0 ? Who::dos : Who::kelpday; }},
    {"DOS on weekdays, kelpday at weekends",
     [](const ModelDate& d, std::mt19937&) {
       return d.weekday == 0 || d.weekday == 6 ? Who::kelpday : Who::dos;
     }},
    {"kelpday every ninth day, a day of none before it",
     [](const ModelDate& d, std::mt19937&) {
       return d.number % 9 == 0 ? Who::kelpday : d.number % 9 == 8 ? Who::nobody : Who::dos;
     }},
    // Every-N-days stamps of December the DOS program leaves alone (its
    // stamp falls back at the new year), a year old when kelpday next runs.
    {"kelpday in December, a year apart",
     [](const ModelDate& d, std::mt19937&) {
       return d.number % 365 == 353 || d.number % 365 == 360 ? Who::kelpday : Who::dos;
     }},
    {"at random",
     [](const ModelDate&, std::mt19937& random) {
       const unsigned roll = random() % 10;
       return roll < 4 ? Who::dos : roll < 8 ? Who::kelpday : Who::nobody;
     }},
};

struct Span {
  const char* name;
  ModelDate first, last;
};

const Span kSpans[] = {
    {"1999 to 2000", model_date(1999, 11, 15), model_date(2000, 3, 15)},
    {"2026 to 2028", model_date(2026, 11, 20), model_date(2028, 1, 10)},
};

// Record 0 to 9: every 1, 3, 7, 14, 30 and 99 days, on Mondays, on
// Sundays, on every run, and every 5 days of two alternatives, .BBS only.
struct Rotation {
  const char* name;
  std::uint16_t mode, arg, count, bbs_only;
};
const Rotation kRotations[] = {
    {"D1", 1, 1, 3, 0},   {"D3", 1, 3, 3, 0},   {"D7", 1, 7, 3, 0},  {"D14", 1, 14, 3, 0},
    {"D30", 1, 30, 3, 0}, {"D99", 1, 99, 3, 0}, {"MON", 2, 1, 3, 0}, {"SUN", 2, 0, 3, 0},
    {"EACH", 0, 0, 3, 0}, {"TWO", 1, 5, 2, 1},
};

// What the schedule should be: the DOS program's runs, and this side's by
// the real dates of each record's last rotation.
class Reference {
 public:
  explicit Reference(Side start) : side_(std::move(start)), last_(std::size(kRotations)) {}
  const Side& side() const { return side_; }

  void dos(const ModelDate& date) {
    for (const std::size_t i : dos_run(side_, date)) last_[i] = date.number;
  }
  void kelpday(const ModelDate& date, bool catch_up) {
    if (catch_up && left_on_) {
      // The records the DOS program left as this side left them make up
      // the missed days.
      std::vector<std::size_t> made_up;
      for (std::size_t i = 0; i < last_.size(); ++i) {
        if (side_.data.compare(i * 34, 34, left_, i * 34, 34) == 0) made_up.push_back(i);
      }
      for (long day = *left_on_ + 1; day < date.number; ++day) {
        for (const std::size_t i : made_up) run_record(i, model_date_of(day));
      }
    }
    for (std::size_t i = 0; i < last_.size(); ++i) run_record(i, date);
    left_ = side_.data;
    left_on_ = date.number;
  }

 private:
  void run_record(std::size_t i, const ModelDate& date) {
    const Rotation& r = kRotations[i];
    const bool due = r.mode == 1   ? !last_[i] || date.number - *last_[i] >= r.arg
                     : r.mode == 2 ? date.weekday == r.arg
                                   : true;
    if (!due) return;
    // This side writes the DOS form back into a record that holds it.
    rotate(side_, i, dos_stamp(date));
    if (r.mode == 1) last_[i] = date.number;
  }

  Side side_;
  std::vector<std::optional<long>> last_;  // the day of each record's last rotation
  std::string left_;                       // KELPDAY.DAT as this side last left it
  std::optional<long> left_on_;
};

class SharedSchedule : public CliBbs,
                       public ::testing::WithParamInterface<std::tuple<int, int, bool>> {
 protected:
  Side on_disk() const {
    Side side;
    side.data = dir_.read(kDataFileName).value();
    for (const auto& e : std::filesystem::directory_iterator(dir_.at("DISP"))) {
      const std::string name = e.path().filename().string();
      if (name.front() == '.') continue;  // the directory's lock
      side.display[name] = dir_.read("DISP/" + name).value();
    }
    return side;
  }
  void put_on_disk(const Side& side) const {
    dir_.write(kDataFileName, side.data);
    for (const auto& [name, content] : side.display) dir_.write("DISP/" + name, content);
  }
};

TEST_P(SharedSchedule, BothSidesKeepOneScheduleAcrossNewYears) {
  const auto [pattern_number, span_number, catch_up] = GetParam();
  const Pattern& pattern = kPatterns[pattern_number];
  const Span& span = kSpans[span_number];
  SCOPED_TRACE(std::string(pattern.name) + ", " + span.name + (catch_up ? ", --catch-up" : ""));
  std::vector<ScheduleRecord> records;
  for (const Rotation& r : kRotations) {
    ScheduleRecord rec = rotation(r.name, r.name, r.count, 0, r.bbs_only);
    rec.rotation_mode = r.mode;
    rec.rotation_arg = r.arg;
    records.push_back(rec);
    prepare_alternatives(r.name, 3);
  }
  write_records(records);
  Reference reference(on_disk());
  std::mt19937 random(20270104);
  const std::vector<std::string> run = catch_up ? std::vector<std::string>{"--run", "--catch-up"}
                                                : std::vector<std::string>{"--run"};
  long divergences = 0, days = 0, kelpday_days = 0, dos_days = 0;
  std::string first;
  for (long n = span.first.number; n <= span.last.number; ++n) {
    const ModelDate date = model_date_of(n);
    const Who who = pattern.who(date, random);
    if (who == Who::dos) {
      Side side = on_disk();
      dos_run(side, date);
      put_on_disk(side);
      reference.dos(date);
      ++dos_days;
    } else if (who == Who::kelpday) {
      ASSERT_EQ(kelpday(run, make_date(date.year, date.month, date.day)), 0) << err_.str();
      reference.kelpday(date, catch_up);
      ++kelpday_days;
    }
    ++days;
    const Side is = on_disk();
    if (is.data != reference.side().data || is.display != reference.side().display) {
      if (divergences++ == 0) {
        first = std::to_string(date.year) + "-" + std::to_string(date.month) + "-" +
                std::to_string(date.day) + " (" + (who == Who::dos ? "DOS" : "kelpday") + ")";
      }
      // The rest is measured from the schedule as it should be.
      put_on_disk(reference.side());
    }
  }
  EXPECT_EQ(divergences, 0) << "first on " << first << "; " << days << " days, " << dos_days
                            << " of the DOS program, " << kelpday_days << " of kelpday";
  EXPECT_GT(dos_days, 0);
  EXPECT_GT(kelpday_days, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, SharedSchedule,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kPatterns))),
                       ::testing::Range(0, static_cast<int>(std::size(kSpans))),
                       ::testing::Bool()));

}  // namespace
}  // namespace kelpday::testing
