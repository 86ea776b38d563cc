#include "cli/journal_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>

namespace kelpday {

bool journal_stream_matches(const char* journal_stream, int fd) {
  if (journal_stream == nullptr) return false;
  std::uintmax_t dev = 0, ino = 0;
  char end = 0;
  if (std::sscanf(journal_stream, "%" SCNuMAX ":%" SCNuMAX "%c", &dev, &ino, &end) != 2) {
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return static_cast<std::uintmax_t>(st.st_dev) == dev &&
         static_cast<std::uintmax_t>(st.st_ino) == ino;
}

bool stderr_is_journal() {
  return journal_stream_matches(std::getenv("JOURNAL_STREAM"), STDERR_FILENO);
}

PriorityLines::~PriorityLines() {
  if (!line_.empty()) pass_line();
  inner_->pubsync();
}

int PriorityLines::priority_of(const std::string& line) {
  // "kelpday: warning: ...": the word after the program's name.
  const std::size_t colon = line.find(": ");
  if (colon != std::string::npos) {
    const std::string_view rest = std::string_view(line).substr(colon + 2);
    if (rest.starts_with("warning: ")) return kPriorityWarning;
    if (rest.starts_with("note: ")) return kPriorityNotice;
  }
  return kPriorityError;
}

void PriorityLines::pass_line() {
  const int priority = next_ != 0 ? next_ : priority_of(line_);
  next_ = 0;
  const std::string text = "<" + std::to_string(priority) + ">" + line_;
  line_.clear();
  inner_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
}

int PriorityLines::overflow(int c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  line_ += static_cast<char>(c);
  if (c == '\n') pass_line();
  return c;
}

std::streamsize PriorityLines::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) {
    line_ += s[i];
    if (s[i] == '\n') pass_line();
  }
  return n;
}

// A line is passed on whole, when it ends: a flush in its middle waits.
int PriorityLines::sync() { return inner_->pubsync(); }

bool writes_to_journal(const std::ostream& out) {
  return dynamic_cast<PriorityLines*>(out.rdbuf()) != nullptr;
}

void set_next_line_priority(std::ostream& out, int priority) {
  if (auto* lines = dynamic_cast<PriorityLines*>(out.rdbuf())) lines->next_line(priority);
}

JournalPriorities::JournalPriorities() {
  if (!stderr_is_journal()) return;
  original_ = std::cerr.rdbuf();
  lines_.emplace(original_);
  std::cerr.rdbuf(&*lines_);
}

JournalPriorities::~JournalPriorities() {
  if (original_ != nullptr) std::cerr.rdbuf(original_);
}

}  // namespace kelpday
