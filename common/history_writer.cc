#include "common/history_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>

#include "common/record.h"
#include "platform/dos_path.h"
#include "platform/file_operations.h"
#include "platform/host_path.h"

namespace kelpday {
namespace {

// Entries wait in memory up to this many bytes before they are written; a
// flush writes them in blocks of about this size, whole lines each.
constexpr std::size_t kPendingBytes = 1 << 20;

// The first whole lines of `text`, about kPendingBytes of them (at least one).
std::string_view next_block(std::string_view text) {
  if (text.size() <= kPendingBytes) return text;
  std::size_t end = text.rfind('\n', kPendingBytes);
  if (end == std::string_view::npos) end = text.find('\n');
  return text.substr(0, end == std::string_view::npos ? text.size() : end + 1);
}

}  // namespace

HistoryWriter::HistoryWriter(std::string program, HistoryWarning warn, HistoryNow now)
    : program_(std::move(program)), warn_(std::move(warn)), now_(std::move(now)) {}

HistoryWriter::~HistoryWriter() { flush(); }

void HistoryWriter::add(const HistoryEntry& entry) noexcept {
  if (failed_) return;
  try {
    const HistoryTime t = now_();
    // A catch-up adds thousands of lines in the same second: its text is
    // made once.
    if (time_text_.empty() || t.second != time_.second || t.minute != time_.minute ||
        t.hour != time_.hour || t.date.day != time_.date.day || t.date.month != time_.date.month ||
        t.date.year != time_.date.year) {
      time_ = t;
      time_text_ = format_history_time(time_);
    }
    append_history_line(pending_, entry, program_, time_text_);
  } catch (const std::bad_alloc&) {
    return fail(IoFailure{kHistoryFileName, ENOMEM, {}}.message());
  } catch (const std::exception& e) {
    return fail(std::string(kHistoryFileName) + ": " + e.what());
  }
  if (pending_.size() >= kPendingBytes) write_ahead();
}

void HistoryWriter::add_lines(std::string_view lines) noexcept {
  if (failed_ || lines.empty()) return;
  try {
    pending_.append(lines);
  } catch (const std::bad_alloc&) {
    return fail(IoFailure{kHistoryFileName, ENOMEM, {}}.message());
  }
  if (pending_.size() >= kPendingBytes) write_ahead();
}

void HistoryWriter::write_ahead() noexcept { write_caught(false); }

void HistoryWriter::flush() noexcept {
  if (failed_ || (pending_.empty() && !unsynced_)) return;
  write_caught(true);
}

void HistoryWriter::write_caught(bool durable) noexcept {
  try {
    write_pending(durable);
  } catch (const std::bad_alloc&) {
    fail(IoFailure{kHistoryFileName, ENOMEM, {}}.message());
  } catch (const std::exception& e) {
    fail(std::string(kHistoryFileName) + ": " + e.what());
  }
}

namespace {

// A history that root makes is the schedule's: it takes the owner and group
// of KELPDAY.DAT, so that the BBS user's later runs can write it.
// Without a data file (or one that is not a file of one name of its own)
// it stays as made; a failure costs only that. The data file is looked at,
// not opened.
void give_history_the_schedules_owner(File& history) {
  if (effective_uid() != 0) return;
  const ResolvedPath data = resolve_dos_path(kDataFileName);
  struct stat st {};
  if (!data.ok || !data.exists || ::lstat(data.host.c_str(), &st) != 0) return;
  if (S_ISREG(st.st_mode) && st.st_nlink == 1) (void)history.take_owner(st.st_uid, st.st_gid);
}

}  // namespace

void HistoryWriter::write_pending(bool durable) {
  // Opened for each flush, so that no history is left open across a lock.
  File file;
  bool created = false;
  if (!open_history_file(file, "rb+")) {
    if (file.error() != ENOENT) return fail(file.failure().message());
    if (!open_history_file(file, "wb+x")) return fail(file.failure().message());
    created = true;
    give_history_the_schedules_owner(file);
  }
  const std::optional<std::uint64_t> size = file.size();
  if (!size) return fail(IoFailure{kHistoryFileName, errno, {}}.message());
  const std::optional<HistoryEnd> found = find_history_end(file, *size);
  if (!found) return fail(file.failure().message());
  if (found->whole < *size && !file.truncate(found->whole)) return fail(file.failure().message());
  std::uint64_t end = found->whole;
  bool line_end_needed = found->foreign_tail;
  if (line_end_needed && !told_tail_) {
    told_tail_ = true;
    tell(std::string(kHistoryFileName) +
         ": ends in bytes that are not a line of the history: left as they are, "
         "the new lines start on a line of their own");
  }
  const CivilDate today = now_().date;
  // Blocks written ahead of a flush since the last one, and a file made by
  // them: the flush makes them durable with its own.
  bool unsynced = unsynced_;
  created = created || created_unsynced_;
  for (std::string_view rest = pending_; !rest.empty();) {
    const std::string_view block = next_block(rest);
    rest.remove_prefix(block.size());
    if (history_prune_due(file, end, block.size() + (line_end_needed ? 1 : 0), today)) {
      // The pruned file takes the block too; the prune flushes it and the
      // directory, and the writer goes on with the new file.
      IoFailure failure;
      if (!prune_history(file, end, today, block, failure)) return fail(failure.message());
      file.close();
      if (!open_history_file(file, "rb+")) return fail(file.failure().message());
      const std::optional<std::uint64_t> now_size = file.size();
      if (!now_size) return fail(IoFailure{kHistoryFileName, errno, {}}.message());
      end = *now_size;
      line_end_needed = false;
      unsynced = false;
      created = false;
      continue;
    }
    if (line_end_needed) {
      if (!file.seek(end) || file.write("\n", 1) != 1) return fail(file.failure().message());
      ++end;
      line_end_needed = false;
    }
    if (!file.seek(end) || file.write(block.data(), block.size()) != block.size()) {
      const IoFailure failure = file.failure();
      (void)file.truncate(end);  // no cut line left behind, if it can be helped
      return fail(failure.message());
    }
    end += block.size();
    unsynced = true;
  }
  if (!durable) {
    unsynced_ = unsynced;
    created_unsynced_ = created;
    if (!file.close()) return fail(file.failure().message());
    pending_.clear();
    return;
  }
  if (unsynced && !file.sync()) return fail(file.failure().message());
  if (created && !sync_host_dir(host_parent_dir(file.host_path()))) {
    return fail(IoFailure{kHistoryFileName, errno, {}}.message());
  }
  if (!file.close()) return fail(file.failure().message());
  unsynced_ = created_unsynced_ = false;
  pending_.clear();
}

void HistoryWriter::tell(const std::string& message) noexcept {
  try {
    if (warn_) warn_(message);
  } catch (...) {
    // A warning that cannot be told is not a failure of the history.
  }
}

void HistoryWriter::fail(const std::string& reason) noexcept {
  failed_ = true;
  pending_.clear();
  try {
    tell("cannot write the history: " + reason);
  } catch (...) {
    // The message itself could not be made: nothing is left to tell it with.
  }
}

std::vector<HistoryEntry> file_history_lines(std::string_view action, std::string_view from,
                                             std::string_view to, std::uint64_t records,
                                             std::uint64_t changed, std::uint64_t failed,
                                             const std::string& failure, bool stood) {
  const bool changed_file = failure.empty() || stood;
  HistoryEntry change;
  change.action = action;
  change.from = from;
  change.to = to;
  if (!changed_file) {
    change.result = "failed";
    change.reason = failure;
  }
  HistoryEntry total;
  total.type = HistoryType::total;
  total.records = records;
  total.changed = changed_file ? changed : 0;
  total.failed = changed_file ? failed : std::max<std::uint64_t>(failed, 1);
  total.result = failure.empty() && failed == 0 ? "ok" : "failed";
  if (stood) total.reason = failure;
  return {std::move(change), std::move(total)};
}

}  // namespace kelpday
