#include "common/change_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

#include "platform/decimal_text.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/file_operations.h"
#include "platform/hex_digits.h"
#include "platform/host_path.h"
#include "platform/replacement_file.h"

namespace kelpday {
namespace {

constexpr std::string_view kEnd = "end\t";
constexpr std::string_view kCrLf = "\r\n";
// The reason of a totals line that the next writer wrote.
constexpr const char* kCutShort = "cut short; its lines were written by the next program";
// Bytes read before the last lines block's length from the history's end:
// room for a cut last line.
constexpr std::uint64_t kTailSlack = 64 * 1024;

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::string hex16(std::uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string hex_text(std::string_view text) {
  std::string out;
  append_hex(out, text, HexCase::lower);
  return out;
}

std::vector<std::string_view> split(std::string_view line, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t at = line.find(sep, from);
    parts.push_back(
        line.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return parts;
    from = at + 1;
  }
}

const char* kind_name(ChangeWitness::Kind k) {
  switch (k) {
    case ChangeWitness::Kind::always:
      return "always";
    case ChangeWitness::Kind::inode:
      return "inode";
    case ChangeWitness::Kind::absent:
      return "absent";
    case ChangeWitness::Kind::unknown:
      return "unknown";
    case ChangeWitness::Kind::replaced:
      return "replaced";
    case ChangeWitness::Kind::present:
      return "present";
  }
  return "unknown";
}

std::optional<ChangeWitness> parse_witness_line(std::string_view line) {
  const std::vector<std::string_view> f = split(line, '\t');
  if (f.size() != 5 || f[0] != "witness") return std::nullopt;
  ChangeWitness w;
  if (f[1] == "always")
    w.kind = ChangeWitness::Kind::always;
  else if (f[1] == "inode")
    w.kind = ChangeWitness::Kind::inode;
  else if (f[1] == "absent")
    w.kind = ChangeWitness::Kind::absent;
  else if (f[1] == "unknown")
    w.kind = ChangeWitness::Kind::unknown;
  else if (f[1] == "replaced")
    w.kind = ChangeWitness::Kind::replaced;
  else if (f[1] == "present")
    w.kind = ChangeWitness::Kind::present;
  else
    return std::nullopt;
  const auto dev = decimal_value(f[2]);
  const auto ino = decimal_value(f[3]);
  std::optional<std::string> path = bytes_from_hex(f[4]);
  if (!dev || !ino || !path) return std::nullopt;
  w.dev = *dev;
  w.ino = *ino;
  w.path = std::move(*path);
  return w;
}

std::string totals_fields(const JournalTotals& t) {
  return std::to_string(t.records) + "\t" + std::to_string(t.changed) + "\t" +
         std::to_string(t.failed);
}

std::optional<JournalTotals> parse_totals(const std::vector<std::string_view>& f, std::size_t at) {
  if (f.size() != at + 3) return std::nullopt;
  const auto r = decimal_value(f[at]), c = decimal_value(f[at + 1]), x = decimal_value(f[at + 2]);
  if (!r || !c || !x) return std::nullopt;
  return JournalTotals{*r, *c, *x};
}

void add_to(JournalTotals& sum, const JournalTotals& part) {
  sum.records += part.records;
  sum.changed += part.changed;
  sum.failed += part.failed;
}

// A block of the file: its lines without their CR LF, the first naming it.
struct Block {
  std::vector<std::string_view> lines;
  std::string_view text;  // the lines after the first, with their CR LF
};

// The whole blocks of a journal, up to the first that a crash cut.
std::vector<Block> parse_blocks(std::string_view journal) {
  std::vector<Block> blocks;
  std::size_t begin = 0;
  Block current;
  std::size_t body_from = 0;
  for (std::size_t at = 0; at < journal.size();) {
    const std::size_t end = journal.find(kCrLf, at);
    if (end == std::string_view::npos) break;
    const std::string_view line = journal.substr(at, end - at);
    if (line.substr(0, kEnd.size()) == kEnd) {
      if (current.lines.empty() ||
          line.substr(kEnd.size()) != hex16(fnv1a64(journal.substr(begin, at - begin)))) {
        break;
      }
      current.text = journal.substr(body_from, at - body_from);
      blocks.push_back(std::move(current));
      current = Block{};
      begin = end + kCrLf.size();
    } else {
      if (current.lines.empty()) body_from = end + kCrLf.size();
      current.lines.push_back(line);
    }
    at = end + kCrLf.size();
  }
  return blocks;
}

// The length of the longest run of B's first lines that the tail ends with.
std::size_t shown_prefix(std::string_view tail, std::string_view lines) {
  const std::size_t cut = tail.rfind('\n');
  tail = cut == std::string_view::npos ? std::string_view{} : tail.substr(0, cut + 1);
  std::vector<std::size_t> ends;
  for (std::size_t at = lines.find('\n'); at != std::string_view::npos;
       at = lines.find('\n', at + 1)) {
    ends.push_back(at + 1);
  }
  for (auto k = ends.rbegin(); k != ends.rend(); ++k) {
    if (*k <= tail.size() && tail.substr(tail.size() - *k) == lines.substr(0, *k)) return *k;
  }
  return 0;
}

std::vector<HistoryEntry> entries_of(std::string_view text) {
  std::vector<HistoryEntry> out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(kCrLf, at);
    if (end == std::string_view::npos) end = text.size();
    if (std::optional<HistoryEntry> e = parse_history_line(text.substr(at, end - at))) {
      out.push_back(std::move(*e));
    }
    at = end + kCrLf.size();
  }
  return out;
}

// The lines of made blocks whose change stood, and their counts.
void lines_that_stood(const std::vector<const Block*>& made,
                      const std::function<bool(const ChangeWitness&)>& holds,
                      std::vector<HistoryEntry>& out, JournalTotals& counts) {
  using Key =
      std::tuple<std::string, std::uint64_t, std::string, std::string, std::string, std::string>;
  std::set<Key> seen;  // a step staged again after a refused commit is told once
  std::set<std::uint64_t> records, changed, failed;
  for (const Block* b : made) {
    std::vector<std::pair<ChangeWitness, HistoryEntry>> items;
    for (std::size_t i = 1; i + 1 < b->lines.size(); i += 2) {
      std::optional<ChangeWitness> w = parse_witness_line(b->lines[i]);
      std::optional<HistoryEntry> e = parse_history_line(b->lines[i + 1]);
      if (w && e) items.emplace_back(std::move(*w), std::move(*e));
    }
    std::vector<ChangeWitness> witnesses;
    witnesses.reserve(items.size());
    for (const auto& item : items) witnesses.push_back(item.first);
    const std::vector<bool> stood = witnesses_stood(witnesses, holds);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!stood[i]) continue;
      HistoryEntry& e = items[i].second;
      const Key key{e.action, e.record.value_or(~0ull), e.from, e.to, e.result, e.day};
      if (!seen.insert(key).second) continue;
      if (e.record) {
        records.insert(*e.record);
        if (e.result == "ok") changed.insert(*e.record);
        if (e.result == "failed") failed.insert(*e.record);
      }
      out.push_back(std::move(e));
    }
  }
  for (const std::uint64_t r : failed) changed.erase(r);
  counts.records += records.size();
  counts.changed += changed.size();
  counts.failed += failed.size();
}

std::string read_text(const std::string& dos_name, std::optional<std::uint64_t> last_bytes,
                      bool& present, std::string& problem) {
  File f;
  present = false;
  if (!f.open(dos_name, "rb")) {
    if (f.error() != ENOENT) problem = f.failure().message();
    return {};
  }
  present = true;
  const std::optional<std::uint64_t> size = f.size();
  if (!size) {
    problem = f.failure().message();
    return {};
  }
  std::uint64_t from = 0;
  if (last_bytes && *size > *last_bytes) from = *size - *last_bytes;
  if (from > 0 && !f.seek(from)) {
    problem = f.failure().message();
    return {};
  }
  std::string text(static_cast<std::size_t>(*size - from), '\0');
  const std::size_t got = text.empty() ? 0 : f.read(text.data(), text.size());
  if (got < text.size() && f.error() != 0) problem = f.failure().message();
  text.resize(got);
  return text;
}

bool replace_journal(const std::string& bytes, std::string& problem) {
  ReplacementFile r;
  if (!r.begin(kJournalFileName) || r.write(bytes.data(), bytes.size()) < bytes.size() ||
      !r.commit()) {
    problem = r.failure().message();
    return false;
  }
  return true;
}

bool append_journal(const std::string& bytes, std::string& problem) {
  File f;
  if (!f.open(kJournalFileName, "ab") || f.write(bytes.data(), bytes.size()) < bytes.size() ||
      !f.sync() || !f.close()) {
    problem = f.failure().message();
    return false;
  }
  return true;
}

bool remove_journal(std::string& problem) {
  const ResolvedPath path = resolve_dos_path(kJournalFileName);
  if (!path.ok) {
    problem = IoFailure{kJournalFileName, path.err, path.error}.message();
    return false;
  }
  if (::unlink(path.host.c_str()) != 0 && errno != ENOENT) {
    problem = IoFailure{kJournalFileName, errno, {}}.message();
    return false;
  }
  // Gone for good before a later writer appends to the history, which a
  // journal that came back would then tell again.
  if (!sync_host_dir(host_parent_dir(path.host))) {
    problem = IoFailure{kJournalFileName, errno, {}}.message();
    return false;
  }
  return true;
}

std::string header_block(const std::string& program, const std::string& day,
                         const JournalTotals& t) {
  return journal_block("part\t" + hex_text(program) + "\t" + day + "\t" + totals_fields(t) +
                       "\r\n");
}

std::string lines_block(const HistoryTime& time, bool last, const JournalTotals& part,
                        const std::string& program, const std::vector<HistoryEntry>& lines) {
  std::string body = "lines\t" + format_history_time(time) + "\t" + (last ? "1" : "0") + "\t" +
                     totals_fields(part) + "\r\n";
  for (HistoryEntry e : lines) {
    e.time = time;
    e.program = program;
    body += format_history_line(e);
  }
  return journal_block(body);
}

void warn_journal(const HistoryWarning& warn, const std::string& problem) {
  if (warn) warn("cannot write the history: " + problem);
}

}  // namespace

std::string format_witness(const ChangeWitness& w) {
  return std::string("witness\t") + kind_name(w.kind) + "\t" + std::to_string(w.dev) + "\t" +
         std::to_string(w.ino) + "\t" + hex_text(w.path);
}

std::optional<ChangeWitness> parse_witness(std::string_view text) {
  return parse_witness_line(text);
}

std::vector<bool> witnesses_stood(const std::vector<ChangeWitness>& commit,
                                  const std::function<bool(const ChangeWitness&)>& holds) {
  std::vector<bool> stood(commit.size(), false);
  bool later_holds = false;
  for (std::size_t i = commit.size(); i-- > 0;) {
    const ChangeWitness& w = commit[i];
    const bool own = holds(w);
    stood[i] = own || (later_holds && w.kind != ChangeWitness::Kind::always);
    // A file put in place vouches for the steps before it.
    if (own && (w.kind == ChangeWitness::Kind::inode || w.kind == ChangeWitness::Kind::replaced ||
                w.kind == ChangeWitness::Kind::present)) {
      later_holds = true;
    }
  }
  return stood;
}

bool witness_holds(const ChangeWitness& w) {
  struct stat st {};
  switch (w.kind) {
    case ChangeWitness::Kind::always:
      return true;
    case ChangeWitness::Kind::inode:
      return ::lstat(w.path.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_dev) == w.dev &&
             static_cast<std::uint64_t>(st.st_ino) == w.ino;
    case ChangeWitness::Kind::absent:
      return ::lstat(w.path.c_str(), &st) != 0 && errno == ENOENT;
    case ChangeWitness::Kind::replaced:
      return ::lstat(w.path.c_str(), &st) == 0 && (static_cast<std::uint64_t>(st.st_dev) != w.dev ||
                                                   static_cast<std::uint64_t>(st.st_ino) != w.ino);
    case ChangeWitness::Kind::present:
      return ::lstat(w.path.c_str(), &st) == 0;
    case ChangeWitness::Kind::unknown:
      return false;
  }
  return false;
}

std::vector<JournaledChange> witnessed(const std::vector<HistoryEntry>& lines,
                                       const ChangeWitness& witness) {
  std::vector<JournaledChange> changes;
  for (const HistoryEntry& e : lines) changes.emplace_back(e, witness);
  return changes;
}

std::string journal_block(const std::string& body) {
  return body + std::string(kEnd) + hex16(fnv1a64(body)) + std::string(kCrLf);
}

ChangeJournal::ChangeJournal(std::string program, std::string day, HistoryWarning warn,
                             HistoryNow now)
    : program_(std::move(program)),
      day_(std::move(day)),
      warn_(std::move(warn)),
      now_(std::move(now)) {}

void ChangeJournal::warn(const std::string& message) {
  if (warned_ || !warn_) return;
  warned_ = true;
  warn_(message);
}

// Appends entries to the history with one time, and flushes it.
void ChangeJournal::write_history(const HistoryTime& time, const std::vector<HistoryEntry>& lines) {
  if (lines.empty() || history_failed_) return;
  HistoryWriter history(
      program_, [this](const std::string& m) { warn(m); }, [time] { return time; });
  for (const HistoryEntry& e : lines) history.add(e);
  history.flush();
  history_failed_ = history.failed();
}

bool ChangeJournal::write_block(const std::string& block) {
  if (failed_ || history_failed_) return false;
  std::string problem;
  const bool ok = part_open_
                      ? append_journal(block, problem)
                      : replace_journal(header_block(program_, day_, totals_) + block, problem);
  // A replacement whose last flush (of the directory) failed has put the
  // file in place; an append that failed may have written part of it.
  on_disk_ = true;
  if (!ok) {
    failed_ = true;
    warn("cannot write the history: " + problem);
    return false;
  }
  part_open_ = true;
  return true;
}

void ChangeJournal::drop_failed_journal() {
  if (!failed_ || !on_disk_ || history_failed_) return;
  std::string problem;
  if (remove_journal(problem)) on_disk_ = false;
}

void ChangeJournal::before_commit(const std::vector<JournaledChange>& changes) {
  if (failed_ || changes.empty()) return;
  const HistoryTime t = now_();
  std::string body = "made\r\n";
  for (const auto& [entry, w] : changes) {
    body += format_witness(w) + "\r\n";
    HistoryEntry e = entry;
    e.time = t;
    e.program = program_;
    body += format_history_line(e);
  }
  write_block(journal_block(body));
}

void ChangeJournal::after_part(const std::vector<HistoryEntry>& lines, const JournalTotals& part) {
  const HistoryTime t = now_();
  if (!lines.empty()) write_block(lines_block(t, false, part, program_, lines));
  write_history(t, lines);
  drop_failed_journal();
  add_to(totals_, part);
  // The next part's first commit begins the file again: the lines of this
  // one are in the history.
  part_open_ = false;
}

void ChangeJournal::finish(const HistoryEntry& totals) {
  finish(std::vector<HistoryEntry>{totals});
}

void ChangeJournal::finish(const std::vector<HistoryEntry>& lines) {
  const HistoryTime t = now_();
  const bool journaled = write_block(lines_block(t, true, {}, program_, lines));
  write_history(t, lines);
  std::string problem;
  if (journaled && !history_failed_ && !remove_journal(problem)) {
    warn("cannot write the history: " + problem);
  }
  drop_failed_journal();
}

JournalFinish plan_journal_finish(std::string_view journal, std::string_view history_tail,
                                  const std::function<bool(const ChangeWitness&)>& holds,
                                  const HistoryTime& now) {
  JournalFinish finish;
  const std::vector<Block> blocks = parse_blocks(journal);
  if (blocks.empty()) return finish;
  const std::vector<std::string_view> head = split(blocks[0].lines[0], '\t');
  if (head.size() != 6 || head[0] != "part") return finish;
  const std::optional<std::string> program = bytes_from_hex(head[1]);
  std::optional<JournalTotals> totals = parse_totals(head, 3);
  if (!program || !totals) return finish;
  const std::string day(head[2]);

  std::size_t last_lines = 0;  // 0: none
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    const std::vector<std::string_view> f = split(blocks[i].lines[0], '\t');
    if (f[0] != "lines") continue;
    const std::optional<JournalTotals> part = f.size() == 6 ? parse_totals(f, 3) : std::nullopt;
    if (!part) return finish;
    add_to(*totals, *part);
    last_lines = i;
  }
  if (last_lines != 0) {
    // Its lines went to the history after it was written: what the
    // history's tail does not show yet is still to be written.
    const Block& b = blocks[last_lines];
    const std::vector<std::string_view> f = split(b.lines[0], '\t');
    const std::size_t shown = shown_prefix(history_tail, b.text);
    finish.lines = entries_of(b.text.substr(shown));
    finish.time = std::string(f[1]);
    if (f[2] == "1") return finish;
  }
  std::vector<const Block*> made;
  for (std::size_t i = last_lines + 1; i < blocks.size(); ++i) {
    if (blocks[i].lines[0] == "made") made.push_back(&blocks[i]);
  }
  finish.from_witnesses = !made.empty();
  const std::size_t before = finish.lines.size();
  lines_that_stood(made, holds, finish.lines, *totals);
  if (finish.lines.size() > before && finish.lines.back().type == HistoryType::total) {
    // The writer's own totals stood with its commit: they count what it did,
    // and say that it did not end itself.
    HistoryEntry& own = finish.lines.back();
    own.result = "failed";
    own.reason = kCutShort;
    return finish;
  }
  HistoryEntry total;
  total.type = HistoryType::total;
  total.time = now;
  total.program = *program;
  total.day = day;
  total.records = totals->records;
  total.changed = totals->changed;
  total.failed = totals->failed;
  total.result = "failed";
  total.reason = kCutShort;
  finish.lines.push_back(std::move(total));
  return finish;
}

void finish_left_journal(const HistoryWarning& warn, const HistoryNow& now) {
  bool present = false;
  std::string problem;
  const std::string journal = read_text(kJournalFileName, std::nullopt, present, problem);
  if (!present) {
    if (!problem.empty()) warn_journal(warn, problem);
    return;
  }
  const std::vector<Block> blocks = parse_blocks(journal);
  std::uint64_t tail_bytes = kTailSlack;
  for (const Block& b : blocks) {
    if (b.lines[0].substr(0, 6) == "lines\t") tail_bytes = b.text.size() + kTailSlack;
  }
  bool history_present = false;
  std::string history_problem;
  const std::string tail =
      read_text(kHistoryFileName, tail_bytes, history_present, history_problem);
  if (!history_problem.empty()) {
    // Without the history's tail the journal's lines cannot be told apart
    // from those already written: it waits for a writer that can read it.
    warn_journal(warn, history_problem);
    return;
  }
  const HistoryTime t = now();
  JournalFinish finish = plan_journal_finish(journal, tail, witness_holds, t);
  if (!finish.lines.empty()) {
    // Its own lines go through a lines block too, so that a writer cut short
    // while it finishes is finished in turn without a line twice.
    std::string program = finish.lines.back().program;
    for (HistoryEntry& e : finish.lines) {
      if (e.program.empty()) e.program = program;
    }
    std::string body = "lines\t" + format_history_time(t) + "\t1\t0\t0\t0\r\n";
    for (HistoryEntry e : finish.lines) {
      e.time = t;
      body += format_history_line(e);
    }
    if (!replace_journal(header_block(program, "", {}) + journal_block(body), problem)) {
      warn_journal(warn, problem);
      return;
    }
    HistoryWriter history(program, warn, [t] { return t; });
    for (const HistoryEntry& e : finish.lines) {
      history.set_program(e.program);
      history.add(e);
    }
    history.flush();
    if (history.failed()) return;  // the journal stays for the next writer
  }
  if (!remove_journal(problem)) warn_journal(warn, problem);
}

}  // namespace kelpday
