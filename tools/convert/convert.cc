#include "tools/convert/convert.h"

#include <string_view>

#include "common/config.h"
#include "common/error.h"
#include "common/record.h"
#include "platform/file.h"
#include "tools/convert/legacy_record.h"

namespace kelpday {

const char* const kConvertBanner = "KELPDAY Conversion Program.\n";
const char* const kConvertUsage =
    "\nKDYCVT Command Line usage:\n"
    "[d:][dir][...]KDYCVT[.EXE] -spath -l[y|n]\n"
    "\n"
    " -spath : Specifies the new KELPDAY Display files directory\n"
    " -l[y|n]: Specifies whether you would like the log file turned on or off\n"
    "\n"
    "Example:\n"
    " KDYCVT -s\\KELPDAY\\DISP -lY\n"
    "This specifies the directory \\KELPDAY\\DISP as the data directory\n"
    "and that the log file is turned on.";

ConvertArgs parse_convert_args(int argc, const char* const* argv) {
  ConvertArgs args;
  if (argc != 3) return args;
  bool have_path = false;
  bool have_log = false;
  std::string log_value;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.size() < 2) continue;
    if (arg[1] == 's') {
      args.data_path = std::string(arg.substr(2));
      have_path = true;
    } else if (arg[1] == 'l') {
      log_value = std::string(arg.substr(2));
      have_log = true;
    }
  }
  if (!have_path || !have_log) return args;
  normalize_path(args.data_path);
  if (args.data_path.size() > kConfigPathMax) return args;
  for (char& c : log_value) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  args.log_on = log_value == "Y" ? 1 : 0;
  args.ok = true;
  return args;
}

int run_convert(int argc, const char* const* argv, std::FILE* out) {
  File legacy_file;
  error_init("KDYCVT", kLogFileName,
             [&legacy_file] {
               legacy_file.close();
               data_file.close();
             },
             nullptr, 1, 3, kKdycvtMessages);
  const ConvertArgs args = parse_convert_args(argc, argv);
  if (!args.ok) {
    std::fputs(kConvertBanner, out);
    std::fputs(kConvertUsage, out);
    std::fflush(out);
    error_exit(0);
  }
  if (!legacy_file.open(kConfigFileName, "rb")) error_exit(2);
  if (!data_file.open(kDataFileName, "wb+")) error_exit(2);
  std::fputs(kConvertBanner, out);

  LegacyScheduleRecord legacy;
  std::uint64_t read_index = 0;
  std::uint64_t write_index = 0;
  bool write_failed = false;
  for (;;) {
    // Read into a scratch buffer, so that an incomplete last record leaves
    // the last whole record in `legacy`.
    std::array<std::uint8_t, kLegacyRecordSize> bytes{};
    if (!legacy_file.seek(read_index * kLegacyRecordSize)) break;
    if (legacy_file.read(bytes.data(), bytes.size()) != bytes.size()) break;
    ++read_index;
    legacy = decode_legacy(bytes.data());
    std::fprintf(out, "\rConverting record for %s         ", name_text(legacy.display_name).c_str());
    convert_legacy(legacy, current_record, [&] {
      if (record_write(write_index) != 0) write_failed = true;
      ++write_index;
    });
  }
  std::fflush(out);
  // The legacy file is about to be replaced: only a complete conversion,
  // on disk, may take its place.
  if (legacy_file.error() != 0 || write_failed || !data_file.sync()) error_exit(2);

  std::string display_path = legacy_path_text(legacy);
  normalize_path(display_path);
  set_path_text(config.display_path, display_path);  // at most 41 characters
  set_path_text(config.data_path, args.data_path);
  config.log_on = args.log_on;
  if (config_write() != 0) error_exit(2);

  legacy_file.close();
  data_file.close();
  std::fputs("\nKDYCVT is Done.\n", out);
  std::fflush(out);
  return 0;
}

}  // namespace kelpday
