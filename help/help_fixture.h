// Help files for tests, byte by byte: an index line, one index record per
// topic, the end record, and the texts as given (malformed ones included).
#pragma once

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

}  // namespace kelpday::testing
