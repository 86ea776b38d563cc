// Help files for tests: built byte by byte (an index line, one index record
// per topic, the end record, and the texts as given, malformed ones
// included), or read whole from the build.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "help/help_file.h"

namespace kelpday::testing {

struct HelpFixtureTopic {
  int number;
  std::string name;
  std::string text;
};

inline std::string build_help_file(const std::vector<HelpFixtureTopic>& topics,
                                   const std::string& index_line = "*I\n", bool end_record = true) {
  std::size_t at =
      index_line.size() + (topics.size() + (end_record ? 1 : 0)) * kHelpIndexRecordSize;
  std::string index, texts;
  for (const HelpFixtureTopic& t : topics) {
    auto rec = encode_help_index({static_cast<std::int16_t>(t.number), t.name,
                                  static_cast<std::uint32_t>(at + texts.size())});
    index.append(rec.begin(), rec.end());
    texts += t.text;
  }
  if (end_record) {
    auto rec = encode_help_index({0, "", kHelpIndexEnd});
    index.append(rec.begin(), rec.end());
  }
  return index_line + index + texts;
}

// The bytes of a file, empty when it cannot be read (the shipped help file).
inline std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace kelpday::testing
