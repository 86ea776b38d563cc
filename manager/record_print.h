// Print: every record's summary to the printer output, then a line feed and
// a form feed. A printer fault stops the run after the record in hand and
// brings up "Check your Printer."; the closing feeds are sent all the same.
//
// print_command() prints to the output that KELPDAY_PRINTER names; the run
// itself takes the way to open the printer, so tests can pass their own port.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/printer.h"

namespace kelpday {

using OpenPrinterPort = std::function<std::unique_ptr<PrinterPort>()>;

// Print with the printer that open_port gives; it is opened only when there
// is something to print. A print that went well ends with "Printed 12
// records to |lp" (where: the output as KELPDAY_PRINTER names it); a fault
// says why after "Check your Printer." when the output told.
void print_records(const OpenPrinterPort& open_port, std::string_view where = "the printer");

}  // namespace kelpday
