// Printer output: the stand-in for the DOS printer device.
//
// Where the output goes is named by the environment variable KELPDAY_PRINTER:
// a path (a file or a device, opened for appending), or a command after a
// leading bar ("|lp -d office"), run through /bin/sh with the output on its
// standard input. Without the variable the output goes to "|lp".
//
// A Printer sends text with every line feed as CR LF. A write that fails, a
// command that cannot be started or one that ends with a failure is a printer
// fault: it clears printer_ok and output goes on, the bytes being dropped,
// as the DOS programs' critical-error handler did.
//
//   printer_ok = 1;
//   Printer p(open_printer_port(printer_target()));
//   p.print("line\n");
//   p.finish();
//   if (!printer_ok) ...
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kelpday {

// Cleared by a printer fault; the Print command sets it to 1 when it starts.
extern std::uint16_t printer_ok;

constexpr const char* kPrinterVariable = "KELPDAY_PRINTER";
constexpr const char* kDefaultPrinter = "|lp";

// Where printed bytes go. open_printer_port makes the real ones; tests may
// pass their own.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Sends all bytes; false when they could not all be written.
  virtual bool write(std::string_view bytes) = 0;
  // Ends the job: closes the output and, for a command, waits for its end.
  // false when the output could not be opened or the job failed.
  virtual bool finish() = 0;
  // Why the output failed, as the system tells it ("/dev/lp0: Permission
  // denied", "lp: command not found"); empty when it has not, or is unknown.
  virtual std::string failure() const { return {}; }
};

// The value of KELPDAY_PRINTER, or "|lp" when it is unset or empty.
std::string printer_target();

// A port for a target as printer_target gives it. A port that cannot be
// opened (a missing directory, a command that cannot be started) is still
// returned; every write to it fails.
//
// A command's own output goes to /dev/null, so it cannot disturb the screen.
// finish waits at most command_wait_ms for the command to end; a command
// still running then is left to end by itself and counts as no fault.
std::unique_ptr<PrinterPort> open_printer_port(std::string_view target,
                                               int command_wait_ms = 10000);

class Printer {
 public:
  explicit Printer(std::unique_ptr<PrinterPort> port) : port_(std::move(port)) {}
  ~Printer();  // finishes a job not finished yet
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Sends text, each line feed as CR LF; a failed write clears printer_ok.
  void print(std::string_view text);
  // Ends the job; a failure clears printer_ok. Later calls do nothing.
  void finish();
  // The port's reason for a fault (PrinterPort::failure).
  std::string failure() const { return port_->failure(); }

 private:
  std::unique_ptr<PrinterPort> port_;
  bool finished_ = false;
};

// The bytes a text goes out as: CR before each LF.
std::string printer_bytes(std::string_view text);

}  // namespace kelpday
