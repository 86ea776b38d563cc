#include "cli/options.h"

#include <getopt.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/mode_support.h"
#include "common/shared_options.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

enum LongOnly {
  kRun = 256,
  kDryRun,
  kDate,
  kList,
  kExport,
  kImport,
  kCatchUp,
  kAgenda,
  kFrom,
  kDays,
  kJson,
  kHistory,
  kSince,
  kUntil,
  kPreview,
  kPlain,
  kRaw,
  kWhich,
  kForce,
  kHtml
};

// The modes' long options, then the shared ones (-C, -w, -h, -V).
const std::vector<option> kLongOptions = with_shared_long_options({
    {"run", no_argument, nullptr, kRun},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"date", required_argument, nullptr, kDate},
    {"verbose", no_argument, nullptr, 'v'},
    {"list", no_argument, nullptr, kList},
    {"export", no_argument, nullptr, kExport},
    {"import", no_argument, nullptr, kImport},
    {"catch-up", no_argument, nullptr, kCatchUp},
    {"agenda", no_argument, nullptr, kAgenda},
    {"from", required_argument, nullptr, kFrom},
    {"days", required_argument, nullptr, kDays},
    {"json", no_argument, nullptr, kJson},
    {"history", no_argument, nullptr, kHistory},
    {"since", required_argument, nullptr, kSince},
    {"until", required_argument, nullptr, kUntil},
    {"preview", required_argument, nullptr, kPreview},
    {"plain", no_argument, nullptr, kPlain},
    {"raw", no_argument, nullptr, kRaw},
    {"which", no_argument, nullptr, kWhich},
    {"force", no_argument, nullptr, kForce},
    {"html", no_argument, nullptr, kHtml},
});
const std::string kShortOptions = ":v" + std::string(kSharedShortOptions);

// Used for the "cannot go together" message, which names only modes that set_mode receives.
// Manager, help and version never get there and yield an empty string.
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
    case Mode::agenda:
      return "--agenda";
    case Mode::history:
      return "--history";
    case Mode::preview:
      return "--preview";
    default:
      return "";
  }
}

// A whole number of agenda days, 1 to kMaxAgendaDays.
std::optional<long> parse_days(const std::string& text) {
  // At most four characters keeps the value at 9999 or less, so the sum cannot overflow. "0014" is
  // 14, but "00014" is refused.
  if (text.empty() || text.size() > 4) return std::nullopt;
  long days = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    days = days * 10 + (c - '0');
  }
  if (days < 1 || days > kMaxAgendaDays) return std::nullopt;
  return days;
}

// Why getopt_long refused a long option that is there: "--version=3" (no
// argument taken) or "--d" (several options begin so); empty when no
// option has that name.
std::string long_option_problem(const std::string& word) {
  const std::size_t eq = word.find('=');
  const std::string name = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
  if (name.empty()) return {};
  std::vector<const option*> matches;
  for (const option* o = kLongOptions.data(); o->name != nullptr; ++o) {
    if (name == o->name) {
      matches.assign(1, o);
      break;
    }
    if (std::string_view(o->name).starts_with(name)) matches.push_back(o);
  }
  if (matches.size() > 1) {
    std::string problem = "option '--" + printable(name) + "' is ambiguous; it could be";
    for (std::size_t i = 0; i < matches.size(); ++i) {
      problem += std::string(i == 0                    ? " "
                             : i + 1 == matches.size() ? " or "
                                                       : ", ") +
                 "'--" + matches[i]->name + "'";
    }
    return problem;
  }
  if (matches.size() == 1 && eq != std::string::npos && matches[0]->has_arg == no_argument) {
    return std::string("option '--") + matches[0]->name + "' takes no argument";
  }
  return {};
}

}  // namespace

Options parse_options(int argc, char** argv) {
  Options o;
  bool any_mode = false;
  SharedOptions shared;
  bool days_given = false;
  // A refused option is reported even when help is asked for: the line the
  // user typed is not the one the help describes.
  std::string refused;
  auto set_mode = [&](Mode mode) {
    if (any_mode) {
      if (o.error.empty()) {
        // Twice is no less a mistake: which FILE or NAME was meant?
        o.error = o.mode == mode ? std::string(mode_option(mode)) + " given twice"
                                 : std::string(mode_option(o.mode)) + " and " + mode_option(mode) +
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
    const int opt = ::getopt_long(argc, argv, kShortOptions.c_str(), kLongOptions.data(), nullptr);
    if (opt == -1) break;
    if (std::string refusal; take_shared_option(opt, ::optarg, shared, refusal)) {
      if (!refusal.empty()) fail(refusal);
      continue;
    }
    switch (opt) {
      case kRun:
        set_mode(Mode::run);
        break;
      case kDryRun:
        set_mode(Mode::dry_run);
        break;
      case 'v':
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
      case kAgenda:
        set_mode(Mode::agenda);
        break;
      case kCatchUp:
        o.catch_up = true;
        break;
      case kJson:
        o.json = true;
        break;
      case kHistory:
        set_mode(Mode::history);
        break;
      case kPreview:
        set_mode(Mode::preview);
        o.name = ::optarg;
        break;
      case kPlain:
        o.plain = true;
        break;
      case kRaw:
        o.raw = true;
        break;
      case kWhich:
        o.which = true;
        break;
      case kForce:
        o.force = true;
        break;
      case kHtml:
        o.html = true;
        break;
      case kDate:
      case kFrom:
      case kSince:
      case kUntil: {
        std::optional<CivilDate>& date = opt == kDate    ? o.date
                                         : opt == kFrom  ? o.from
                                         : opt == kSince ? o.since
                                                         : o.until;
        date = parse_iso_date(::optarg);
        if (!date) {
          fail("malformed date '" + printable(::optarg) + "' (give a real date as YYYY-MM-DD)");
        }
        break;
      }
      case kDays: {
        const std::optional<long> days = parse_days(::optarg);
        days_given = true;
        if (days) {
          o.days = *days;
        } else {
          fail("invalid number of days '" + printable(::optarg) + "' (give 1 to " +
               std::to_string(kMaxAgendaDays) + ")");
        }
        break;
      }
      case ':':
        if (refused.empty()) refused = option_refusal(argv, ':');
        break;
      default: {
        const std::string word = argv[::optind - 1];
        const std::string problem =
            word.starts_with("--") ? long_option_problem(word) : std::string();
        if (refused.empty()) refused = !problem.empty() ? problem : option_refusal(argv, '?');
        break;
      }
    }
  }
  if (!refused.empty()) {
    o.error = refused;
    return o;
  }
  o.directories = std::move(shared.directories);
  o.wait_seconds = shared.wait_seconds;
  if (shared.help || shared.version) {
    // Asked for help, a user gets it whatever else the line holds.
    o.mode = shared.help ? Mode::help : Mode::version;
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
  const bool preview_option = o.plain || o.raw || o.which;
  // Each hint names the modes that take the option, and the option of the
  // same meaning where another mode has one.
  if (o.date && o.mode != Mode::dry_run && o.mode != Mode::preview) {
    fail(o.mode == Mode::agenda
             ? "--date goes with --dry-run or --preview only (--agenda takes --from)"
             : "--date goes with --dry-run or --preview only");
  } else if ((o.since || o.until) && o.mode != Mode::history) {
    fail(o.mode == Mode::agenda
             ? "--since and --until go with --history only (--agenda takes --from and --days)"
             : "--since and --until go with --history only");
  } else if (preview_option && o.mode != Mode::preview) {
    fail("--plain, --raw and --which go with --preview only");
  } else if (o.raw && o.which) {
    fail("--raw and --which cannot go together");
  } else if (o.html && o.mode != Mode::agenda && o.mode != Mode::preview) {
    fail("--html goes with --agenda or --preview only");
  } else if (o.html && (o.raw || o.which)) {
    fail("--html cannot go with --raw or --which");
  } else if (o.verbose && o.mode != Mode::run && o.mode != Mode::import_text) {
    // A dry run tells every step already.
    fail("--verbose goes with --run or --import only");
  } else if (shared.wait_given && o.mode != Mode::run && o.mode != Mode::import_text) {
    // The other modes take no lock, so there is nothing to wait for.
    fail("--wait goes with --run or --import only");
  } else if (o.catch_up && o.mode != Mode::run && o.mode != Mode::dry_run) {
    fail("--catch-up goes with --run or --dry-run only");
  } else if ((o.from || days_given) && o.mode != Mode::agenda) {
    fail(o.mode == Mode::history
             ? "--from and --days go with --agenda only (--history takes --since and --until)"
             : "--from and --days go with --agenda only");
  } else if (o.json && o.mode != Mode::agenda && o.mode != Mode::history) {
    fail("--json goes with --agenda or --history only");
  } else if (o.force && o.mode != Mode::import_text) {
    fail("--force goes with --import only");
  } else if (o.html && o.json) {
    fail("--html and --json cannot go together");
  }
  return o;
}

Options parse_options(const std::vector<std::string>& args) {
  // getopt skips the first word as the program name, so one has to be there.
  std::vector<std::string> words{"kelpday"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into words, which must not change from here on. Options keeps copies, so
  // nothing refers to words after the return.
  for (std::string& w : words) argv.push_back(w.data());
  // The argument vector ends in a null pointer, as main's does, and the count passed on leaves it
  // out.
  argv.push_back(nullptr);
  return parse_options(static_cast<int>(words.size()), argv.data());
}

}  // namespace kelpday
