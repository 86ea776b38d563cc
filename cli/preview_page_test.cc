// kelpday --preview NAME --html: the page of the file the preview shows.
#include "cli/preview_page.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "cli/preview.h"
#include "platform/ansi_screen.h"
#include "platform/screen_html.h"
#include "steps/calendar.h"

namespace kelpday::testing {
namespace {

const CivilDate kToday = make_date(2028, 1, 1);

std::string screen_of(const std::string& bytes) {
  std::string html;
  append_screen_html(html, render_ansi(bytes));
  return html;
}

class PreviewPageTest : public CliBbs {
 protected:
  void lay_out() {
    write_records({rotation("WELCOME", "WELC", 2, 1), dated(4, "WELCOME", "", 1, 3)});
    dir_.write("KDAT/WELC.C0", "\x1B[1;37;44m\xC9\xCD\xBB <caller> & co");
    dir_.write("KDAT/WELC.C1", "one");
    dir_.write("KDAT/WELC.B0", "plain <0>");
    dir_.write("KDAT/WELC.B1", "plain 1");
  }
};

TEST_F(PreviewPageTest, ShowsTheFileAsACallerSeesIt) {
  lay_out();
  ASSERT_EQ(kelpday({"--preview", "WELCOME", "--date", "2028-01-02", "--html"}, kToday), 0)
      << err_.str();
  EXPECT_EQ(err_.str(), "");
  const std::string html = out_.str();
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n"));
  EXPECT_TRUE(html.ends_with("</pre>\n</body>\n</html>\n"));
  EXPECT_NE(html.find("<title>WELCOME.CLR on 2028-01-02</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>WELCOME.CLR on 2028-01-02</h1>\n"
                      "<p class=\"why\">WELC.C0 (#0 WELCOME, rotate on 2028-01-02)</p>\n" +
                      screen_of("\x1B[1;37;44m\xC9\xCD\xBB <caller> & co")),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("\u2554\u2550\u2557 &lt;caller&gt; &amp; co"), std::string::npos);
  EXPECT_EQ(html.find("<caller>"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);

  ASSERT_EQ(kelpday({"--preview", "WELCOME", "--date", "2028-01-02", "--plain", "--html"}, kToday),
            0);
  EXPECT_NE(out_.str().find("<p class=\"why\">WELC.B0 (#0 WELCOME, rotate on 2028-01-02)</p>\n" +
                            screen_of("plain <0>")),
            std::string::npos);
}

TEST_F(PreviewPageTest, WritesNoPageOfAFileThatWillNotBeThere) {
  lay_out();
  EXPECT_EQ(kelpday({"--preview", "WELCOME", "--date", "2028-01-03", "--html"}, kToday),
            kExitNoDisplayFile);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(),
            "kelpday: WELCOME.CLR will not be there on 2028-01-03 (#1 WELCOME, delete "
            "on 2028-01-03)\n");
}

TEST_F(PreviewPageTest, AFileThatCannotBeReadIsAFileError) {
  lay_out();
  ASSERT_EQ(::mkfifo(dir_.at("DISP/PIPE.CLR").c_str(), 0644), 0);
  EXPECT_EQ(kelpday({"--preview", "PIPE", "--html"}, kToday), 2);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(),
            "kelpday: no record puts PIPE.CLR in place; shown as it is\n"
            "kelpday: cannot read DISP\\PIPE.CLR: not a regular file (a FIFO)\n");
}

}  // namespace
}  // namespace kelpday::testing
