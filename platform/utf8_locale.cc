#include "platform/utf8_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace kelpday {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The code set of an installed locale; empty when it cannot be loaded.
std::string installed_code_set(const char* name) {
  const locale_t loc = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) return {};
  const char* codeset = ::nl_langinfo_l(CODESET, loc);
  std::string set = codeset != nullptr ? codeset : "";
  ::freelocale(loc);
  return set;
}

}  // namespace

bool locale_name_is_utf8(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view set = name.substr(dot + 1);
  set = set.substr(0, set.find('@'));
  std::string folded;
  for (const char c : set) folded += lower(c);
  return folded == "utf-8" || folded == "utf8";
}

bool locale_is_utf8(const EnvironmentLookup& getenv) {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = getenv(variable);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (name == nullptr) return false;  // the C locale
  const std::string set = installed_code_set(name);
  if (!set.empty()) return set == "UTF-8";
  return locale_name_is_utf8(name);
}

bool locale_is_utf8() {
  return locale_is_utf8([](const char* variable) { return std::getenv(variable); });
}

}  // namespace kelpday
