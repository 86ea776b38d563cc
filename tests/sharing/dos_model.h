// A small model of the DOS KELPDAY's schedule run, for the tests of a
// schedule shared with it, written from the data file's record layout and
// the DOS day stamp alone (nothing of this port's code):
//
//   record, 34 bytes: display name 9, source name 9, then u16 little-endian
//   kind (18), rotation_mode (20), rotation_arg (22), last_run_or_month
//   (24), day (26), bbs_only (28), file_count (30), next_index (32);
//   day stamp: years since 1900, less 90, plus the day of the year (0 for
//   1 January), 16-bit;
//   a rotate record is due, mode 1, when stamp + arg <= today's stamp (16-bit
//   unsigned); mode 2 when today's weekday (0 Sunday) is arg; else always;
//   its alternative next_index is copied (".C"/".B" + n onto ".CLR"/".BBS",
//   only ".BBS" with bbs_only), next_index advances and goes back to 0 above
//   2 or above file_count - 1, and mode 1 takes today's stamp.
//
// The model runs on a Side: the bytes of KELPDAY.DAT and the contents of
// the display files, with the prepared files each holding its own name
// ("R3.C1"). Only rotate records are modelled.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelpday::testing {

struct ModelDate {
  int year, month, day;
  int yday;     // 0 for 1 January
  int weekday;  // 0 Sunday
  long number;  // days since 1 January 1970
};
ModelDate model_date(int year, int month, int day);
ModelDate model_date_of(long number);

struct Side {
  std::string data;                            // KELPDAY.DAT
  std::map<std::string, std::string> display;  // "R3.CLR" -> its content
};

std::uint16_t dos_stamp(const ModelDate& date);
std::uint16_t field(const std::string& data, std::size_t record, std::size_t offset);
void set_field(std::string& data, std::size_t record, std::size_t offset, std::uint16_t value);
std::string record_name(const std::string& data, std::size_t record, std::size_t offset);

// The DOS program's run on a date: the records it rotated.
std::vector<std::size_t> dos_run(Side& side, const ModelDate& date);

// A rotation of record `i` on a side: the alternative copied, next_index
// advanced; mode 1 stamped with `stamp`.
void rotate(Side& side, std::size_t i, std::uint16_t stamp);

}  // namespace kelpday::testing
