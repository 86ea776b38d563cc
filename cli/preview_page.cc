#include "cli/preview_page.h"

#include "cli/checked_output.h"
#include "cli/exit_status.h"
#include "cli/html_page.h"
#include "cli/mode_support.h"
#include "cli/preview.h"
#include "platform/html_text.h"
#include "steps/calendar.h"

namespace kelpday {

int preview_page(const DisplayPreview& p, const std::string& shown, const CivilDate& date,
                 std::ostream& out, std::ostream& err) {
  const std::string title = shown + " on " + iso_date(date);
  std::string page;
  append_page_head(page, title,
                   "body{margin:16px;background:#FFFFFF;color:#000000;font-family:sans-serif}\n"
                   "h1{font-size:20px;margin:0 0 4px}\n.why{margin:0 0 12px;color:#444444}\n");
  page += "<h1>";
  append_html_text(page, title);
  page += "</h1>\n<p class=\"why\">";
  std::string why = which_line(p, shown, date);
  if (!why.empty() && why.back() == '\n') why.pop_back();
  append_html_text(page, why);
  page += "</p>\n";
  std::string reason;
  if (!append_file_screen(page, p.content, reason)) {
    err << "kelpday: cannot read " << printable(reason) << "\n";
    return kExitFileError;
  }
  append_page_end(page);
  CheckedOutput output(out);
  output.write(page);
  if (output.flush()) return 0;
  err << "kelpday: " << output.failure() << "\n";
  return kExitFileError;
}

}  // namespace kelpday
