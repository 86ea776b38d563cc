#include "cli/options.h"

#include <getopt.h>

#include "cli/mode_support.h"
#include "engine/calendar.h"

namespace kelpday {
namespace {

enum LongOnly { kRun = 256, kDryRun, kDate, kVerbose, kList, kExport, kImport };

const option kLongOptions[] = {
    {"run", no_argument, nullptr, kRun},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"date", required_argument, nullptr, kDate},
    {"verbose", no_argument, nullptr, kVerbose},
    {"list", no_argument, nullptr, kList},
    {"export", no_argument, nullptr, kExport},
    {"import", no_argument, nullptr, kImport},
    {"directory", required_argument, nullptr, 'C'},
    {"wait", required_argument, nullptr, 'w'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
constexpr const char* kShortOptions = ":C:w:hV";

const char* mode_option(Mode mode) {
  switch (mode) {
    case Mode::run:
      return "--run";
    case Mode::dry_run:
      return "--dry-run";
    case Mode::list:
      return "--list";
    case Mode::export_text:
      return "--export";
    case Mode::import_text:
      return "--import";
    default:
      return "";
  }
}

// The option as the user wrote it, for messages.
std::string option_text(int opt, char** argv, int index) {
  if (opt > 0 && opt < 256) return std::string("-") + static_cast<char>(opt);
  std::string text = argv[index];
  const std::size_t eq = text.find('=');
  return eq == std::string::npos ? text : text.substr(0, eq);
}

}  // namespace

std::optional<CivilDate> parse_iso_date(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const int year = std::stoi(text.substr(0, 4));
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  if (year < 1 || !is_valid_date(year, month, day)) return std::nullopt;
  return make_date(year, month, day);
}

Options parse_options(int argc, char** argv) {
  Options o;
  bool any_mode = false;
  bool help = false;
  bool version = false;
  auto set_mode = [&](Mode mode) {
    if (any_mode && o.mode != mode) {
      if (o.error.empty()) {
        o.error = std::string(mode_option(o.mode)) + " and " + mode_option(mode) +
                  " cannot go together";
      }
      return;
    }
    any_mode = true;
    o.mode = mode;
  };
  auto fail = [&o](std::string message) {
    if (o.error.empty()) o.error = std::move(message);
  };

  ::opterr = 0;  // messages are ours, on the caller's stream
  ::optind = 0;  // a full reset of getopt's state for every parse
  for (;;) {
    const int opt = ::getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (opt == -1) break;
    switch (opt) {
      case kRun:
        set_mode(Mode::run);
        break;
      case kDryRun:
        set_mode(Mode::dry_run);
        break;
      case kVerbose:
        o.verbose = true;
        break;
      case kList:
        set_mode(Mode::list);
        break;
      case kExport:
        set_mode(Mode::export_text);
        break;
      case kImport:
        set_mode(Mode::import_text);
        break;
      case kDate:
        o.date = parse_iso_date(::optarg);
        if (!o.date) {
          fail("malformed date '" + printable(::optarg) + "' (give a real date as YYYY-MM-DD)");
        }
        break;
      case 'C':
        o.directories.emplace_back(::optarg);
        break;
      case 'w': {
        const std::optional<int> seconds = parse_wait_seconds(::optarg);
        if (seconds) {
          o.wait_seconds = *seconds;
        } else {
          fail("invalid wait '" + printable(::optarg) + "' (give whole seconds, 0 to 86400)");
        }
        break;
      }
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case ':':
        fail("option '" + option_text(::optopt, argv, ::optind - 1) + "' needs an argument");
        break;
      default: {
        // An unknown short option is in optopt; an unknown long one is the
        // word just passed.
        const std::string text = ::optopt != 0 ? std::string("-") + static_cast<char>(::optopt)
                                               : std::string(argv[::optind - 1]);
        fail("unknown option '" + printable(text) + "'");
        break;
      }
    }
  }
  if (help || version) {
    // Asked for help, a user gets it whatever else the line holds.
    o.mode = help ? Mode::help : Mode::version;
    o.error.clear();
    return o;
  }
  // The FILE of --export (optional) and --import, an operand anywhere.
  int operand = ::optind;
  const bool takes_file = o.mode == Mode::export_text || o.mode == Mode::import_text;
  if (takes_file && operand < argc) o.file = argv[operand++];
  if (o.mode == Mode::import_text && o.file.empty()) {
    fail("--import needs a FILE ('-' for standard input)");
  }
  if (operand < argc) fail("unexpected argument '" + printable(argv[operand]) + "'");
  if (!o.error.empty()) return o;
  if (o.date && o.mode != Mode::dry_run) {
    fail("--date goes with --dry-run only");
  } else if (o.verbose && o.mode != Mode::run && o.mode != Mode::dry_run) {
    fail("--verbose goes with --run or --dry-run");
  }
  return o;
}

Options parse_options(const std::vector<std::string>& args) {
  std::vector<std::string> words{"kelpday"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return parse_options(static_cast<int>(words.size()), argv.data());
}

}  // namespace kelpday
