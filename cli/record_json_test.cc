#include "cli/record_json.h"

#include <gtest/gtest.h>

#include <map>

#include "cli/text_form_fixture.h"
#include "engine/day_stamp.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

using testing::as_string;
using testing::Rec;

TEST(RecordJson, WritesTheFieldsOfEachKind) {
  struct Case {
    const char* what;
    Rec rec;
    const char* line;
  };
  const Case cases[] = {
      {"copy",
       {"XMAS", "XMASNEW", 3, 0, 0, 12, 25},
       R"({"kind":"copy","display":"XMAS","source":"XMASNEW","bbs_only":false,"month":12,"day":25})"},
      {"rotation every 7 days",
       {"WELCOME", "WELC", 1, 1, 7, 13583, 0, 1, 5, 2},
       R"({"kind":"rotate","display":"WELCOME","source":"WELC","bbs_only":true,"mode":"days","arg":7,"stamp":13583,"count":5,"next":2,"stamp_form":"day-count"})"},
      {"rotation every 7 days, stamped by the DOS program",
       {"WELCOME", "WELC", 1, 1, 7, 389, 0, 0, 5, 2},
       R"({"kind":"rotate","display":"WELCOME","source":"WELC","bbs_only":false,"mode":"days","arg":7,"stamp":389,"count":5,"next":2,"stamp_form":"dos"})"},
      {"rotation every 7 days, never rotated",
       {"WELCOME", "WELC", 1, 1, 7, 0, 0, 0, 5, 0},
       R"({"kind":"rotate","display":"WELCOME","source":"WELC","bbs_only":false,"mode":"days","arg":7,"stamp":0,"count":5,"next":0})"},
      {"rotation on Wednesdays, blank-padded names",
       {"MENU    ", "M ", 1, 2, 3, 0, 0, 0, 3, 0},
       R"({"kind":"rotate","display":"MENU    ","source":"M ","bbs_only":false,"mode":"weekday","arg":3,"stamp":0,"count":3,"next":0})"},
      {"rotation of another mode, a day left in it",
       {"A", "B", 1, 7, 0, 0, 9, 0, 1, 0},
       R"({"kind":"rotate","display":"A","source":"B","bbs_only":false,"mode":7,"arg":0,"stamp":0,"day":9,"count":1,"next":0})"},
      {"move with numbers of a rotation left in it",
       {"NEWS", "NEWS2", 2, 1, 3, 6, 1, 2, 4, 1},
       R"({"kind":"move","display":"NEWS","source":"NEWS2","bbs_only":2,"mode":1,"arg":3,"month":6,"day":1,"count":4,"next":1})"},
      {"delete without a source",
       {"OLD", "", 4, 0, 0, 1, 1},
       R"({"kind":"delete","display":"OLD","source":"","bbs_only":false,"month":1,"day":1})"},
      {"deleted, with what it held",
       {"deleted", "WELC", 0, 2, 0, 12, 0, 0, 3},
       R"({"kind":"deleted","display":"deleted","source":"WELC","bbs_only":false,"mode":2,"stamp":12,"count":3})"},
      {"unknown kind: every number",
       {"X", "Y", 9},
       R"({"kind":9,"display":"X","source":"Y","bbs_only":false,"mode":0,"arg":0,"stamp":0,"day":0,"count":0,"next":0})"},
      {"bytes after the NUL",
       {std::string("WELC\0   ", 8), std::string("S\0\0\0\0\0\0\x01", 8), 3, 0, 0, 1, 2},
       R"({"kind":"copy","display":"WELC","display_tail":"20202000","source":"S","source_tail":"00000000000100","bbs_only":false,"month":1,"day":2})"},
      {"names that are not safe text",
       {"A.B", "\x82TE", 3, 0, 0, 1, 2},
       R"({"kind":"copy","display_hex":"412e42000000000000","source_hex":"825445000000000000","bbs_only":false,"month":1,"day":2})"},
      {"nine characters, no NUL; an empty name where one is needed",
       {"ABCDEFGHI", "", 2, 0, 0, 1, 2},
       R"({"kind":"move","display_hex":"414243444546474849","source_hex":"000000000000000000","bbs_only":false,"month":1,"day":2})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(record_json_line(testing::to_array<RecordBytes>(c.rec.bytes())), c.line);
    const JsonRecord back = record_from_json_line(c.line);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(as_string(back.bytes), c.rec.bytes());
  }
}

TEST(RecordJson, EveryRecordComesBackByteForByte) {
  testing::RecordGenerator records(20270310);
  // How many lines took each of the forms, so that all of them were tried.
  std::map<std::string, int> seen;
  for (int i = 0; i < 20000; ++i) {
    const std::string bytes = records.next();
    const std::string line = record_json_line(testing::to_array<RecordBytes>(bytes));
    // The closing quotes and the comma keep the patterns apart: "display": does not match
    // display_hex or display_tail, "delete" does not match "deleted", and 5, does not match 50.
    // One line may count for several forms.
    for (const char* form : {"\"display\":", "_tail", "_hex", "\"kind\":\"deleted\"",
                             "\"kind\":\"rotate\"", "\"kind\":\"delete\"", "\"kind\":5,"}) {
      // The entry is made on the first match, so a form that never turns up is missing from the
      // map instead of standing at zero.
      if (line.find(form) != std::string::npos) ++seen[form];
    }
    SCOPED_TRACE(line);
    // Name bytes outside printable ASCII have to leave as hex. A byte of 0x80 or more fails this
    // test whether char is signed or not, and a line feed fails it too, so a record stays on one
    // line.
    for (const char c : line) ASSERT_TRUE(c >= 0x20 && c <= 0x7e);
    const JsonRecord back = record_from_json_line(line);
    ASSERT_TRUE(back.ok()) << back.error;
    ASSERT_EQ(as_string(back.bytes), bytes);
  }
  // This catches a form that was never seen, which the loop below cannot do because it visits only
  // the entries that exist.
  EXPECT_EQ(seen.size(), 7u);
  for (const auto& [form, count] : seen) EXPECT_GT(count, 100) << form;
}

TEST(RecordJson, AHandWrittenLineIsACompleteRecord) {
  const JsonRecord r = record_from_json_line(
      R"({"kind":"copy","display":"XMAS","source":"XMASNEW","month":12,"day":25})");
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(as_string(r.bytes), (Rec{"XMAS", "XMASNEW", 3, 0, 0, 12, 25}.bytes()));
}

TEST(RecordJson, TakesNumbersForNamesAndLeavesMissingFieldsZero) {
  struct Case {
    const char* line;
    Rec rec;
  };
  const Case cases[] = {
      {R"({"kind":3,"display":"XMAS","source":"X","bbs_only":1,"month":12,"day":25})",
       {"XMAS", "X", 3, 0, 0, 12, 25, 1}},
      {R"({"kind":"rotate","display":"W","source":"W","mode":1,"arg":7,"count":3})",
       {"W", "W", 1, 1, 7, 0, 0, 0, 3}},
      {R"({"kind":"rotate","display":"W","source":"W","mode":"each-run"})", {"W", "W", 1}},
      {R"({"kind":"deleted"})", {"", "", 0}},
      {R"({"kind":65535,"stamp":1,"next":65535})", {"", "", 65535, 0, 0, 1, 0, 0, 0, 65535}},
      // A shorter name keeps the bytes after its NUL, the rest zero.
      {R"({"kind":"copy","display":"AB","display_tail":"2020","source":"S","month":1,"day":1})",
       {std::string("AB\0  ", 5), "S", 3, 0, 0, 1, 1}},
      {" {\"kind\":\"delete\",\"display\":\"OLD\",\"month\":1,\"day\":1}\r",
       {"OLD", "", 4, 0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const JsonRecord r = record_from_json_line(c.line);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(as_string(r.bytes), c.rec.bytes());
  }
}

TEST(RecordJson, RefusesBadLinesSayingWhy) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {R"({"kind":"copy",)",
       "not JSON: parse error at column 16: syntax error while parsing object key - unexpected end "
       "of input; expected string literal"},
      {R"(["copy"])", "not a JSON object"},
      {R"({"kind":"copy"} {})",
       "not JSON: parse error at column 17: syntax error while parsing value - unexpected '{'; "
       "expected end of input"},
      {R"({"kind":"copy","mnth":12})", R"(unknown field "mnth")"},
      {R"({"kind":"copy","day":1,"day":2})", R"(field "day" given twice)"},
      {R"({"kind":"rotation"})",
       R"(unknown kind "rotation" (rotate, move, copy, delete, deleted or a number))"},
      {R"({"kind":true})", R"("kind" must be a kind name or a number from 0 to 65535)"},
      {R"({"kind":"rotate","display":"W","source":"W","mode":"daily"})",
       R"(unknown mode "daily" (each-run, days, weekday or a number))"},
      {R"({"kind":"copy","display":"XMAS","source":"X","day":65536})",
       R"("day" must be a whole number from 0 to 65535)"},
      {R"({"kind":"copy","display":"XMAS","source":"X","day":-1})",
       R"("day" must be a whole number from 0 to 65535)"},
      {R"({"kind":"copy","display":"XMAS","source":"X","day":2.5})",
       R"("day" must be a whole number from 0 to 65535)"},
      {R"({"kind":"copy","display":"XMAS","source":"X","day":"25"})",
       R"("day" must be a whole number from 0 to 65535)"},
      {R"({"kind":"copy","display":"XMAS","source":"X","bbs_only":"yes"})",
       R"("bbs_only" must be true, false or a number from 0 to 65535)"},
      {R"({"kind":"rotate","display":"W","source":"W","month":3})",
       R"(a rotate record keeps this field as "stamp", not "month")"},
      {R"({"kind":"copy","display":"XMAS","source":"X","stamp":3})",
       R"(a copy record keeps this field as "month", not "stamp")"},
      {R"({"kind":"rotate","display":"W","source":"W","mode":"days","stamp":13507,"stamp_form":"dos"})",
       R"("stamp_form" of stamp 13507 is "day-count" (DOS stamps are below 1000))"},
      {R"({"kind":"rotate","display":"W","source":"W","mode":"days","stamp":394,"stamp_form":"day-count"})",
       R"("stamp_form" of stamp 394 is "dos" (DOS stamps are below 1000))"},
      {R"({"kind":"rotate","display":"W","source":"W","stamp_form":7})",
       R"("stamp_form" of stamp 0 is "dos" (DOS stamps are below 1000))"},
      {R"({"kind":"copy","display":"X","source":"X","month":1,"day":2,"stamp_form":"dos"})",
       R"(only a rotate record has a "stamp_form")"},
      {R"({"kind":"copy","display":"CHRISTMAS","source":"X"})",
       R"("display": the name is longer than 8 characters ("CHRISTMAS"))"},
      {R"({"kind":"copy","display":"XMAS.BBS","source":"X"})",
       R"("display": the name holds a dot ("XMAS.BBS"))"},
      {R"({"kind":"copy","display":"..\\ETC","source":"X"})",
       R"("display": the name holds a dot ("..\ETC"))"},
      {R"({"kind":"copy","display":"XMAS","source":"A/B"})",
       R"("source": the name holds a directory separator ("A/B"))"},
      {R"({"kind":"copy","display":"C:X","source":"X"})",
       R"("display": the name holds a drive colon ("C:X"))"},
      {R"({"kind":"copy","display":"A\tB","source":"X"})",
       R"("display": the name holds a control character ("A?B"))"},
      {R"({"kind":"copy","display":"NOËL","source":"X"})",
       R"("display": the name holds a character outside ASCII ("NO??L"))"},
      {R"({"kind":"copy","source":"X"})", R"("display": the name is empty (""))"},
      {R"({"kind":"copy","display":"   ","source":"X"})",
       R"("display": the name is empty ("   "))"},
      {R"({"kind":"rotate","display":"W"})", R"("source": the name is empty (""))"},
      {R"({"kind":"copy","display":7,"source":"X"})", R"("display" must be a string)"},
      {R"({"kind":"copy","display":"A","display_hex":"410000000000000000","source":"X"})",
       R"("display" and "display_hex" cannot go together)"},
      {R"({"kind":"copy","display_hex":"4100","source":"X"})",
       R"("display_hex" must be 18 hex digits (the 9 bytes of the field))"},
      {R"({"kind":"copy","display_hex":"41000000000000000g","source":"X"})",
       R"("display_hex" must be 18 hex digits (the 9 bytes of the field))"},
      {R"({"kind":"copy","display_tail":"20","source":"X"})",
       R"("display_tail" goes with "display")"},
      {R"({"kind":"copy","display":"A","display_tail":"2","source":"X"})",
       R"("display_tail" must be a string of hex digits, two for each byte)"},
      {R"({"kind":"copy","display":"ABCDEFG","display_tail":"2020","source":"X"})",
       R"("display_tail" holds 2 bytes, but a name of 7 characters leaves room for 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const JsonRecord r = record_from_json_line(c.line);
    EXPECT_EQ(r.error, c.error);
  }
}

}  // namespace
}  // namespace kelpday

namespace kelpday {
namespace {

// "stamp_form":"dos" on a day count converts it, seen on 2027-01-05, when
// the DOS stamp of its date stands for that date.
TEST(RecordJson, ADayCountGivenTheDosFormIsConverted) {
  const CivilDate today = make_date(2027, 1, 5);
  struct Case {
    CivilDate stamped;
    int dos;            // the DOS stamp it becomes; -1: refused
    const char* error;  // when refused
  };
  const Case cases[] = {
      {make_date(2027, 1, 5), 37 + 4, ""},
      {make_date(2027, 1, 1), 37, ""},
      {make_date(2026, 1, 7), 36 + 6, ""},  // 363 days old: the oldest it holds
      {make_date(2026, 1, 6), -1,
       "the day count 13154 (2026-01-06) is more than 364 days old: "
       "the DOS form holds a stamp of the last 364 days only"},
      {make_date(2027, 1, 6), -1,
       "the day count 13519 (2027-01-06) is after today: the DOS "
       "form holds a stamp of the last 364 days only"},
  };
  for (const Case& c : cases) {
    const std::string line =
        R"({"kind":"rotate","display":"W","source":"W","mode":"days","arg":7,"stamp":)" +
        std::to_string(day_stamp(c.stamped)) + R"(,"stamp_form":"dos"})";
    SCOPED_TRACE(line);
    const JsonRecord r = record_from_json_line(line, &today);
    if (c.dos < 0) {
      EXPECT_EQ(r.error, c.error);
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error;
    const ScheduleRecord back = decode_record(r.bytes.data());
    EXPECT_EQ(back.last_run_or_month, c.dos);
    EXPECT_EQ(stamp_date(back.last_run_or_month, today).day, c.stamped.day);
    EXPECT_EQ(stamp_date(back.last_run_or_month, today).year, c.stamped.year);
  }
  // Without a day to convert on, the form must be the stamp's own.
  const JsonRecord unconverted = record_from_json_line(
      R"({"kind":"rotate","display":"W","source":"W","mode":"days","stamp":13516,"stamp_form":"dos"})");
  EXPECT_FALSE(unconverted.ok());
}

}  // namespace
}  // namespace kelpday
