#include "cli/html_page.h"

#include "platform/ansi_screen.h"
#include "platform/html_text.h"
#include "platform/screen_file.h"
#include "platform/screen_html.h"

namespace kelpday {

void append_page_head(std::string& out, std::string_view title, std::string_view style) {
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"kelpday\">\n<title>";
  append_html_text(out, title);
  out += "</title>\n<style>\n";
  out += screen_style();
  out += style;
  out += "</style>\n</head>\n<body>\n";
}

void append_page_end(std::string& out) { out += "</body>\n</html>\n"; }

bool append_file_screen(std::string& out, const std::string& dos_name, std::string& reason) {
  std::string bytes;
  if (!read_screen_file(dos_name, bytes, reason)) return false;
  append_screen_html(out, render_ansi(bytes));
  return true;
}

}  // namespace kelpday
