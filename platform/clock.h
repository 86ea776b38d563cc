// Today's date, behind a seam that tests can replace.
//
// Rules that depend on the date take a Clock; the programs pass the system
// clock (local time), tests a FixedClock they can set.
#pragma once

namespace kelpday {

struct CivilDate {
  int year = 1990;  // four digits
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int weekday = 1;  // 0 Sunday ... 6 Saturday
  int yday = 0;     // 0 for 1 January ... 365
};

// Fills weekday and yday from year, month and day (proleptic Gregorian).
CivilDate make_date(int year, int month, int day);

// Whether a year has a 29 February (proleptic Gregorian).
bool is_leap_year(int year);

class Clock {
 public:
  virtual ~Clock() = default;
  // Read anew on every call.
  virtual CivilDate today() const = 0;
};

// Local calendar date of the host.
class SystemClock : public Clock {
 public:
  CivilDate today() const override;
};

class FixedClock : public Clock {
 public:
  explicit FixedClock(CivilDate d) : date_(d) {}
  CivilDate today() const override { return date_; }
  void set(CivilDate d) { date_ = d; }

 private:
  CivilDate date_;
};

}  // namespace kelpday
