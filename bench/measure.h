// What the benchmarks share: running a program and measuring it (wall time
// and peak memory of the child alone), medians, writing files, and a note on
// the file system a benchmark runs on.
//
//   Measured m = measure({"/bin/cp", "KELPDAY.DAT", "COPY.DAT"});
//   std::printf("%.3f s, %ld kB\n", m.seconds, m.max_rss_kb);
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelpday::bench {

struct Measured {
  double seconds = 0;   // wall time from start to exit
  long max_rss_kb = 0;  // peak resident memory of the child
  int status = -1;      // exit status; 128 + signal for a killed child
};

// What becomes of a measured program's output: its standard output, or
// both its standard output and its standard error, go to /dev/null.
enum class Output { kQuiet, kSilent };

// Runs argv[0] (a path, or a name found on PATH) with its arguments and
// waits for it.
Measured measure(const std::vector<std::string>& argv, Output output = Output::kQuiet);
// As measure, but ends the benchmark with a message when the program fails.
Measured measure_ok(const std::vector<std::string>& argv);

double median(std::vector<double> v);

// A program run `repetitions` times with measure_ok: the median wall time
// and the highest peak memory.
struct Repeated {
  double median_seconds = 0;
  long max_rss_kb = 0;
};
Repeated measure_repeated(const std::vector<std::string>& argv, int repetitions);

// The absolute path of a program named on the command line (exits when it
// does not exist).
std::string absolute_program(const char* path);

// Writes bytes to a file, ending the benchmark when it cannot.
void put_file(const std::string& path, std::string_view bytes);

// Runs a command through /bin/sh, ending the benchmark with the command
// when it fails.
void shell_ok(const std::string& command);

// The date `days` before today as KELPDAY.RUN holds it ("YYYY-MM-DD\r\n").
std::string run_state_days_ago(int days);

// "ext4 (/dev/loop0)", "tmpfs", ...: the file system that holds a path.
std::string file_system_note(const std::string& path);

}  // namespace kelpday::bench
