#include "manager/record_print.h"

#include <string>
#include <string_view>

#include "common/record.h"
#include "kit/error_popup.h"
#include "kit/message_window.h"
#include "manager/record_commands.h"
#include "manager/record_summary.h"

namespace kelpday {
namespace {

constexpr const char* kCheckPrinter = "Check your Printer.";
constexpr std::size_t kPopupRoom = 76;

// "Check your Printer." and, when the output said why, the reason.
std::string check_printer(const std::string& why) {
  std::string text = kCheckPrinter;
  if (!why.empty()) text += " " + why;
  if (text.size() > kPopupRoom) text.resize(kPopupRoom);
  return text;
}

// Sends a record's summary text by text, as the lines are written.
void print_summary(Printer& printer, std::string_view summary) {
  while (!summary.empty()) {
    std::size_t end = summary.find('\n');
    end = end == std::string_view::npos ? summary.size() : end + 1;
    printer.print(summary.substr(0, end));
    summary.remove_prefix(end);
  }
}

}  // namespace

void print_records(const OpenPrinterPort& open_port, std::string_view where) {
  printer_ok = 1;
  if (record_count() == 0) {
    kit::error_popup("No Records in Data File.");
    return;
  }
  Printer printer(open_port());
  std::uint64_t printed = 0;
  for (std::uint64_t i = 0; record_read(i) == 0; ++i) {
    print_summary(printer, record_summary(current_record));
    ++printed;
    if (!printer_ok) break;
  }
  const bool failed_in_records = printer_ok == 0;
  if (failed_in_records) kit::error_popup(check_printer(printer.failure()));
  printer.print("\n\f");
  printer.finish();
  // A command that ends with a failure is only seen at its end.
  if (!failed_in_records && !printer_ok) kit::error_popup(check_printer(printer.failure()));
  if (printer_ok) {
    kit::show_message("[ Print ]",
                      {"Printed " + std::to_string(printed) +
                       (printed == 1 ? " record to " : " records to ") + std::string(where)});
  }
}

void print_command() {
  const std::string target = printer_target();
  print_records([&target] { return open_printer_port(target); }, target);
}

}  // namespace kelpday
