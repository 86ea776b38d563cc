// kelpday --agenda --html: the month grid, the links of the actions to the
// screens they put in place, and the screens laid out once each.
#include "cli/calendar_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cli/cli_fixture.h"
#include "platform/ansi_screen.h"
#include "platform/screen_html.h"
#include "steps/calendar.h"

namespace kelpday::testing {
namespace {

const CivilDate kToday = make_date(2028, 1, 5);

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The text from `begin` up to the next `end`, both included; empty when
// `begin` is not there.
std::string part(const std::string& text, const std::string& begin, const std::string& end) {
  const std::size_t at = text.find(begin);
  if (at == std::string::npos) return {};
  const std::size_t stop = text.find(end, at);
  return text.substr(at, stop == std::string::npos ? std::string::npos : stop + end.size() - at);
}

std::string screen_of(const std::string& bytes) {
  std::string html;
  append_screen_html(html, render_ansi(bytes));
  return html;
}

class CalendarPageTest : public CliBbs {
 protected:
  void lay_out() {
    write_records({rotation("WELCOME", "WELC", 2, 1), dated(2, "XMAS", "XMAS", 1, 10),
                   dated(3, "NEWS", "NEWS", 1, 12), dated(3, "FEB", "FEB", 2, 30),
                   rotation("BULL", "BULL", 1, 0, 1), dated(4, "A<B&C", "", 1, 3),
                   rotation("MENU", "WELC", 2, 0)});
    dir_.write("KDAT/WELC.C0", "\x1B[1;33mWelcome <0> & \xC9\xCD\xBB");
    dir_.write("KDAT/WELC.C1", "\x1B[44mWelcome 1\x1B]0;title\x07");
    dir_.write("KDAT/WELC.B0", "plain 0");
    dir_.write("KDAT/WELC.B1", "plain 1");
    dir_.write("KDAT/XMAS.CLR", "\x1B[31mMerry");
    dir_.write("KDAT/XMAS.BBS", "Merry");
    dir_.write("KDAT/BULL.B0", "bulletin");
  }

  std::string page() {
    EXPECT_EQ(kelpday({"--agenda", "--from", "2028-01-01", "--days", "20", "--html"}, kToday), 0);
    EXPECT_EQ(err_.str(), "");
    return out_.str();
  }
};

TEST_F(CalendarPageTest, IsAMonthGridOfTheDaysWithTodayMarked) {
  lay_out();
  const std::string html = page();
  ASSERT_TRUE(html.starts_with("<!DOCTYPE html>\n"));
  EXPECT_TRUE(html.ends_with("</body>\n</html>\n"));
  EXPECT_NE(html.find("<title>What callers will see, 2028-01-01 to 2028-01-20</title>"),
            std::string::npos);
  EXPECT_NE(html.find("default-src 'none'"), std::string::npos);  // nothing from the network
  EXPECT_EQ(html.find("<script"), std::string::npos);
  for (const char* tag : {"section", "table", "tr", "td", "ul", "li", "a", "pre", "div"}) {
    EXPECT_EQ(count(html, std::string("<") + tag + (std::string(tag) == "a" ? " " : "")),
              count(html, std::string("</") + tag + ">"))
        << tag;
  }
  EXPECT_EQ(count(html, "<h2>January 2028</h2>"), 1u);
  EXPECT_EQ(count(html, "<table class=\"month\">"), 1u);
  // Weeks of seven days: 1 January 2028 is a Saturday, so six days before
  // it and 31 days make five weeks and one day, then six days after.
  EXPECT_EQ(count(html, "<tr><th>Sun</th>"), 1u);
  EXPECT_EQ(count(html, "<td"), 42u);
  EXPECT_EQ(count(html, "<tr>"), 7u);
  EXPECT_NE(html.find("<td id=\"d2028-01-05\" class=\"today\"><div class=\"day\">5 <em>today</em>"),
            std::string::npos);
  EXPECT_EQ(count(html, "class=\"today\""), 1u);
  // Days of the month beyond the agenda's are greyed, and list nothing.
  EXPECT_EQ(part(html, "<td id=\"d2028-01-21\"", "</td>"),
            "<td id=\"d2028-01-21\" class=\"out\"><div class=\"day\">21</div></td>");
  EXPECT_EQ(part(html, "<td id=\"d2028-01-20\"", ">"), "<td id=\"d2028-01-20\">");
}

TEST_F(CalendarPageTest, EachActionLinksToTheScreenItPutsInPlace) {
  lay_out();
  const std::string html = page();
  // The screens, each once however many days it comes back: the .CLR
  // files, and the .BBS file of a record that has no .CLR.
  std::map<std::string, std::string> shots;  // file -> its anchor
  for (std::size_t at = html.find("<div class=\"shot\" id=\""); at != std::string::npos;
       at = html.find("<div class=\"shot\" id=\"", at + 1)) {
    const std::string shot = part(html.substr(at), "<div", "</div>");
    const std::string id = shot.substr(22, shot.find('"', 22) - 22);
    const std::string file = part(shot, "<span class=\"file\">", "</span>");
    ASSERT_TRUE(shots.emplace(file, id).second) << file;
  }
  const std::string welc0 = "<span class=\"file\">KDAT\\WELC.C0</span>";
  const std::string welc1 = "<span class=\"file\">KDAT\\WELC.C1</span>";
  const std::string xmas = "<span class=\"file\">KDAT\\XMAS.CLR</span>";
  const std::string bull = "<span class=\"file\">KDAT\\BULL.B0</span>";
  ASSERT_EQ(shots.size(), 4u);
  for (const std::string& f : {welc0, welc1, xmas, bull}) ASSERT_TRUE(shots.contains(f)) << f;

  const std::string first = part(html, "<td id=\"d2028-01-01\"", "</td>");
  EXPECT_NE(first.find("<li><a href=\"#" + shots[welc1] +
                       "\">#0 WELCOME: rotate WELC.C1 + WELC.B1</a></li>"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("<li><a href=\"#" + shots[bull] + "\">#4 BULL: rotate BULL.B0</a></li>"),
            std::string::npos)
      << first;
  // Another record's action that puts the same file in place: the same screen.
  EXPECT_NE(first.find("<li><a href=\"#" + shots[welc0] +
                       "\">#6 MENU: rotate WELC.C0 + WELC.B0</a></li>"),
            std::string::npos)
      << first;
  EXPECT_NE(part(html, "<td id=\"d2028-01-02\"", "</td>")
                .find("<a href=\"#" + shots[welc0] + "\">#0 WELCOME: rotate WELC.C0 + WELC.B0</a>"),
            std::string::npos);
  EXPECT_NE(part(html, "<td id=\"d2028-01-10\"", "</td>")
                .find("<a href=\"#" + shots[xmas] + "\">#1 XMAS: move XMAS.CLR + XMAS.BBS</a>"),
            std::string::npos);
  // A failure, and an action that puts no screen in place, link nowhere.
  EXPECT_EQ(part(html, "<td id=\"d2028-01-12\"", "</td>"),
            "<td id=\"d2028-01-12\"><div class=\"day\">12</div><ul><li><a href=\"#" + shots[welc0] +
                "\">#0 WELCOME: rotate WELC.C0 + WELC.B0</a></li><li class=\"fails\">#2 NEWS: copy "
                "NEWS.CLR + NEWS.BBS: fails: KDAT\\NEWS.CLR: No such file or directory</li>"
                "<li><a href=\"#" +
                shots[bull] + "\">#4 BULL: rotate BULL.B0</a></li><li><a href=\"#" + shots[welc1] +
                "\">#6 MENU: rotate WELC.C1 + WELC.B1</a></li></ul></td>");
  EXPECT_NE(html.find("<li>#3 FEB: never activates: day 30 of month 2 never comes (1 to 29)</li>"),
            std::string::npos);
  // Every text is escaped: the record's name, and the screens' text.
  EXPECT_NE(html.find("#5 A&lt;B&amp;C: delete"), std::string::npos);
  EXPECT_EQ(html.find("A<B"), std::string::npos);
  const std::string shot0 = part(html, "id=\"" + shots[welc0] + "\"", "</div>");
  EXPECT_NE(shot0.find(screen_of("\x1B[1;33mWelcome <0> & \xC9\xCD\xBB")), std::string::npos)
      << shot0;
  EXPECT_NE(shot0.find("Welcome &lt;0&gt; &amp; \u2554\u2550\u2557"), std::string::npos);
  EXPECT_NE(part(html, "id=\"" + shots[welc1] + "\"", "</div>").find("Welcome 1^[]0;title^G"),
            std::string::npos);
}

// The page is the agenda's: every action of the JSON agenda over the same
// days is an item of its day.
TEST_F(CalendarPageTest, ListsEveryActionOfTheAgenda) {
  lay_out();
  const std::string html = page();
  EXPECT_EQ(kelpday({"--agenda", "--from", "2028-01-01", "--days", "20", "--json"}, kToday), 0);
  const std::string json = out_.str();
  const std::size_t dated = count(json, "\"date\":");
  EXPECT_EQ(count(html, "<li"), dated + 1);  // and the record that never fires
  for (int d = 1; d <= 20; ++d) {
    const std::string date = iso_date(make_date(2028, 1, d));
    EXPECT_EQ(count(part(html, "<td id=\"d" + date + "\"", "</td>"), "<li"),
              count(json, "\"date\":\"" + date + "\""))
        << date;
  }
}

// An agenda across months has a grid for each, the days outside greyed.
TEST_F(CalendarPageTest, HasAGridForEachMonthItTouches) {
  lay_out();
  EXPECT_EQ(kelpday({"--agenda", "--from", "2028-01-30", "--days", "33", "--html"}, kToday), 0);
  const std::string html = out_.str();
  EXPECT_EQ(count(html, "<table class=\"month\">"), 3u);
  for (const char* month : {"January 2028", "February 2028", "March 2028"}) {
    EXPECT_NE(html.find(std::string("<h2>") + month + "</h2>"), std::string::npos) << month;
  }
  EXPECT_EQ(part(html, "<td id=\"d2028-01-29\"", ">"), "<td id=\"d2028-01-29\" class=\"out\">");
  EXPECT_EQ(part(html, "<td id=\"d2028-01-30\"", ">"), "<td id=\"d2028-01-30\">");
  EXPECT_EQ(part(html, "<td id=\"d2028-03-02\"", ">"), "<td id=\"d2028-03-02\">");
  EXPECT_EQ(part(html, "<td id=\"d2028-03-03\"", ">"), "<td id=\"d2028-03-03\" class=\"out\">");
  EXPECT_NE(html.find("<td id=\"d2028-02-29\""), std::string::npos);  // a leap year
  EXPECT_EQ(count(html, "<td id=\"d"), 31u + 29u + 31u);
}

}  // namespace
}  // namespace kelpday::testing
