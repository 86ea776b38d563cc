#include "platform/utf8_locale.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kelpday {
namespace {

TEST(LocaleNameIsUtf8, ByTheCodeSetAfterTheDot) {
  const std::pair<const char*, bool> cases[] = {
      {"en_US.UTF-8", true}, {"en_US.utf8", true},    {"de_DE.Utf-8@euro", true},
      {"C.UTF-8", true},     {"en_US", false},        {"en_US.ISO-8859-1", false},
      {"UTF-8", false},      {"en_US.UTF-16", false}, {"en_US.U-T-F8", false},
      {"", false},
  };
  for (const auto& [name, utf8] : cases) EXPECT_EQ(locale_name_is_utf8(name), utf8) << name;
}

// LC_ALL, then LC_CTYPE, then LANG, the first set and not empty; a locale
// not installed here answers by its name.
TEST(LocaleIsUtf8, TheFirstVariableSetDecides) {
  struct Case {
    std::map<std::string, std::string> env;
    bool utf8;
  };
  const Case cases[] = {
      {{}, false},
      {{{"LANG", "C.UTF-8"}}, true},
      {{{"LANG", "C"}}, false},
      {{{"LANG", "xx_NOWHERE.UTF-8"}}, true},
      {{{"LANG", "xx_NOWHERE.utf8"}}, true},
      {{{"LANG", "xx_NOWHERE.ISO-8859-1"}}, false},
      {{{"LC_CTYPE", "C"}, {"LANG", "C.UTF-8"}}, false},
      {{{"LC_CTYPE", ""}, {"LANG", "xx_NOWHERE.UTF-8"}}, true},
      {{{"LC_ALL", "xx_NOWHERE.UTF-8"}, {"LC_CTYPE", "C"}}, true},
      {{{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, false},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& [k, v] : c.env) label += k + "=" + v + " ";
    const bool utf8 = locale_is_utf8([&c](const char* variable) -> const char* {
      const auto it = c.env.find(variable);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(utf8, c.utf8) << label;
  }
}

}  // namespace
}  // namespace kelpday
