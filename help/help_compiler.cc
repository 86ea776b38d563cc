#include "help/help_compiler.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "help/help_file.h"

namespace kelpday {

namespace {

// A cross-reference waiting to be resolved; the line is kept so that an unknown name is reported
// where it was written.
struct Reference {
  std::string name;
  int line;
};

class Compiler {
 public:
  explicit Compiler(std::string_view source_name) : source_name_(source_name) {}

  void line(std::string_view text, int number) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
    // Directives come before the check for a first topic, so @note may stand above it.
    if (text.starts_with("@")) {
      directive(text, number);
      return;
    }
    if (result_.topics.empty()) {
      if (!text.empty()) error(number, "text before the first @topic");
      return;
    }
    // A line with errors is still added to the page, so that a page holding only bad text is not
    // reported as empty too. Both vectors grow together: end_page relies on equal indexes.
    check_text(text, number);
    page().emplace_back(text);
    page_lines_.push_back(number);
  }

  HelpCompileResult finish(int last_line) {
    // The last topic has no directive after it to close it, so its last page is checked here.
    if (!result_.topics.empty()) end_topic();
    if (result_.topics.empty()) error(last_line, "no @topic in the source");
    // Resolved only now because a reference may name a topic further down the source.
    for (const Reference& r : refs_) {
      bool known = false;
      for (const HelpTopic& t : result_.topics) known = known || help_names_equal(t.name, r.name);
      if (!known) error(r.line, "cross-reference ^" + r.name + "^ names no topic");
    }
    if (result_.ok()) emit();
    return std::move(result_);
  }

 private:
  void error(int line, const std::string& what) {
    result_.errors.push_back(std::string(source_name_) + ":" + std::to_string(line) + ": " + what);
  }

  std::vector<std::string>& page() { return result_.topics.back().pages.back(); }

  void directive(std::string_view text, int number) {
    const std::size_t space = text.find(' ');
    std::string_view word = text.substr(1, space == std::string_view::npos ? space : space - 1);
    std::string_view rest = space == std::string_view::npos ? "" : text.substr(space + 1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (word == "note") return;
    if (word == "page") {
      if (result_.topics.empty()) {
        error(number, "@page before the first @topic");
        return;
      }
      end_page(number);
      result_.topics.back().pages.emplace_back();
      page_start_ = number;
      return;
    }
    if (word != "topic") {
      error(number, "unknown directive @" + std::string(word));
      return;
    }
    if (!result_.topics.empty()) end_topic();
    HelpTopic t;
    t.line = number;
    t.pages.emplace_back();
    page_start_ = number;
    std::size_t sp = rest.find(' ');
    std::string_view num = rest.substr(0, sp);
    std::string_view name = sp == std::string_view::npos ? "" : rest.substr(sp + 1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), t.number);
    if (ec != std::errc() || end != num.data() + num.size() || num.empty() ||
        t.number < std::numeric_limits<std::int16_t>::min() ||
        t.number > std::numeric_limits<std::int16_t>::max()) {
      error(number, "@topic needs a category number from -32768 to 32767");
    }
    t.name = std::string(name);
    if (t.name.empty()) error(number, "@topic needs a name after its number");
    if (t.name.size() > kHelpNameMax) {
      error(number, "topic name longer than " + std::to_string(kHelpNameMax) + " characters");
    }
    if (t.name.find('^') != std::string::npos) error(number, "a topic name cannot hold a caret");
    for (const HelpTopic& o : result_.topics) {
      if (o.number == t.number) {
        error(number, "category " + std::to_string(t.number) + " already defined at line " +
                          std::to_string(o.line));
      }
      if (help_names_equal(o.name, t.name)) {
        error(number,
              "topic name \"" + t.name + "\" already used at line " + std::to_string(o.line));
      }
    }
    result_.topics.push_back(std::move(t));
  }

  void check_text(std::string_view text, int number) {
    for (char c : text) {
      auto u = static_cast<unsigned char>(c);
      if (u == '\t') {
        error(number, "tab character (use blanks)");
        return;
      }
      if (u < 0x20 || u > 0x7e) {
        error(number, "character that is not printable ASCII");
        return;
      }
    }
    // The reader looks at these two characters alone, so "*Page" would end a page just as "*P"
    // does.
    if (text.size() >= 2 && text[0] == '*' && (text[1] == 'P' || text[1] == 'E')) {
      error(number, "a text line cannot begin with *P or *E");
    }
    int width = help_shown_width(text);
    if (width > kHelpTextCols) {
      error(number, "line is " + std::to_string(width) + " columns wide, more than " +
                        std::to_string(kHelpTextCols));
    }
    // Pairs carets from left to right as lay_out and help_shown_width do; the three must agree. In
    // "^^^A^" the first two are a caret of the text and the rest is a reference to A. Text outside
    // a reference also lands in name, and is cleared when one opens.
    bool open = false;
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '^' && i + 1 < text.size() && text[i + 1] == '^') {
        name.push_back('^');
        ++i;
      } else if (text[i] == '^') {
        if (open) refs_.push_back({name, number});
        open = !open;
        name.clear();
      } else {
        name.push_back(text[i]);
      }
    }
    if (open) error(number, "cross-reference does not close on its line");
  }

  // Drops the blank lines around the page and checks what is left.
  void end_page(int number) {
    std::vector<std::string>& p = page();
    while (!p.empty() && p.back().empty()) p.pop_back();
    std::size_t leading = 0;
    while (leading < p.size() && p[leading].empty()) ++leading;
    p.erase(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(leading));
    if (p.empty()) {
      error(number, "page without text");
    } else if (p.size() > static_cast<std::size_t>(kHelpTextRows)) {
      error(page_lines_[leading + kHelpTextRows], "page has " + std::to_string(p.size()) +
                                                      " rows, more than " +
                                                      std::to_string(kHelpTextRows));
    }
    page_lines_.clear();
  }

  // An empty page_lines_ means nothing followed the directive that began the page, so the error
  // points at that directive.
  void end_topic() { end_page(page_lines_.empty() ? page_start_ : page_lines_.back()); }

  void emit() {
    const std::string crlf = "\r\n";
    std::string texts;
    std::vector<std::uint32_t> offsets;
    for (const HelpTopic& t : result_.topics) {
      offsets.push_back(static_cast<std::uint32_t>(texts.size()));
      for (std::size_t p = 0; p < t.pages.size(); ++p) {
        if (p > 0) texts += "*P" + crlf;
        for (const std::string& l : t.pages[p]) texts += l + crlf;
      }
      texts += "*E" + crlf;
    }
    std::string out = "*I KELPDAY help" + crlf;
    const std::size_t base = out.size() + (result_.topics.size() + 1) * kHelpIndexRecordSize;
    auto add = [&out](const HelpIndexRecord& r) {
      auto b = encode_help_index(r);
      out.append(b.begin(), b.end());
    };
    for (std::size_t i = 0; i < result_.topics.size(); ++i) {
      const HelpTopic& t = result_.topics[i];
      add({static_cast<std::int16_t>(t.number), t.name,
           static_cast<std::uint32_t>(base + offsets[i])});
    }
    add({0, "", kHelpIndexEnd});
    result_.bytes = out + texts;
  }

  std::string_view source_name_;
  HelpCompileResult result_;
  std::vector<Reference> refs_;
  std::vector<int> page_lines_;  // source line of each line of the page in hand
  int page_start_ = 0;
};

}  // namespace

int help_shown_width(std::string_view line) {
  int width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '^') {
      ++width;
    } else if (i + 1 < line.size() && line[i + 1] == '^') {
      ++width;
      ++i;
    }
  }
  return width;
}

HelpCompileResult compile_help(std::string_view source, std::string_view source_name) {
  Compiler c(source_name);
  int number = 0;
  // A final line without a newline is still compiled, and a newline at the very end adds no empty
  // line. An empty source leaves number at 0.
  while (!source.empty()) {
    std::size_t nl = source.find('\n');
    c.line(source.substr(0, nl), ++number);
    source = nl == std::string_view::npos ? std::string_view{} : source.substr(nl + 1);
  }
  return c.finish(number);
}

}  // namespace kelpday
