#include "manager/record_print.h"

#include <string>
#include <string_view>

#include "common/record.h"
#include "kit/error_popup.h"
#include "manager/record_commands.h"
#include "manager/record_summary.h"

namespace kelpday {
namespace {

constexpr const char* kCheckPrinter = "Check your Printer.";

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

void print_records(const OpenPrinterPort& open_port) {
  printer_ok = 1;
  if (record_count() == 0) {
    kit::error_popup("No Records in Data File.");
    return;
  }
  Printer printer(open_port());
  for (std::uint64_t i = 0; record_read(i) == 0; ++i) {
    print_summary(printer, record_summary(current_record));
    if (!printer_ok) break;
  }
  const bool failed_in_records = printer_ok == 0;
  if (failed_in_records) kit::error_popup(kCheckPrinter);
  printer.print("\n\f");
  printer.finish();
  // A command that ends with a failure is only seen at its end.
  if (!failed_in_records && !printer_ok) kit::error_popup(kCheckPrinter);
}

void print_command() {
  print_records([] { return open_printer_port(printer_target()); });
}

}  // namespace kelpday
