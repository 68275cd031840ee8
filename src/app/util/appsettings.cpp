// Reading the outside addresses' settings file.
#include "app/util/appsettings.h"

#include <sstream>

#include "engine/core/folders.h"
#include "engine/core/log.h"

namespace fabula {
namespace {

std::string trim(const std::string& s) {
  // A carriage return counts as white space here, so a file saved with Windows line ends reads the
  // same.
  const auto a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

}  // namespace

AppSettings& appSettings() {
  static AppSettings s;
  return s;
}

void AppSettings::parse(const std::string& text, const std::string& source) {
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // The comment is cut before the split, so a value can never hold a "#"; without one, find
    // gives npos and substr keeps the whole line.
    const std::string t = trim(line.substr(0, line.find('#')));
    if (t.empty()) continue;
    // Only the first "=" splits, so an address such as "a?id=b" keeps its own "=" in the value.
    const auto eq = t.find('=');
    const std::string key = eq == std::string::npos ? t : trim(t.substr(0, eq));
    const std::string value = eq == std::string::npos ? std::string() : trim(t.substr(eq + 1));
    // Names match exactly, case included. The pointer selects the member to overwrite, so a key
    // given twice ends with its last usable value.
    std::string* field = key == "feedBase"         ? &feedBase
                         : key == "developerPage"  ? &developerPage
                         : key == "supportEmail"   ? &supportEmail
                         : key == "supportSubject" ? &supportSubject
                                                   : nullptr;
    // An empty value is refused too, so "feedBase =" cannot blank out the value already held.
    if (!field || eq == std::string::npos || value.empty()) {
      engine::log("[Settings] - Error: " + source + " line " + std::to_string(number) +
                  " is not \"name = value\" with a known name; it is skipped");
      continue;
    }
    *field = value;
  }
}

void AppSettings::load() {
  const std::string path = engine::folders().path(engine::Folder::Documents, kFileName);
  if (!engine::fileExists(path)) return;
  if (auto text = engine::readFile(path)) parse(*text, kFileName);
}

}  // namespace fabula
