// Device facts from SDL and the environment. The locale variables are read in POSIX order
// (LC_ALL, then LC_MESSAGES or LC_CTYPE, then LANG); SDL's preferred locales come last.
#include "engine/system/device.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "engine/core/log.h"

namespace engine {
namespace {

// Collects the facts about the device and hands out one shared copy, held here. device() detects
// without overrides if nothing is stored yet, while setDevice replaces whatever is there.
// Detection passes locale strings through languageOfLocale and countryOfLocale, whose empty result
// means "not usable" and lets the next source have its turn. Separately, a flag remembers whether
// the screen should stay awake, and applyKeepAwake passes it to SDL.
std::optional<DeviceInfo>& current() {
  static std::optional<DeviceInfo> d;
  return d;
}

// Holds the wish apart from SDL's own state, so a request made before video is up is not lost.
bool gKeepAwake = false;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The first variable that names a real language.
std::string localeFromEnv(std::initializer_list<const char*> names) {
  // With LC_ALL=C and LANG=de_DE.UTF-8 the first gives no language and the second wins. The whole
  // string is returned because the country is read from it later.
  for (const char* n : names) {
    std::string v = env(n);
    if (!languageOfLocale(v).empty()) return v;
  }
  return {};
}

std::string preferredLocale() {
  SDL_Locale* list = SDL_GetPreferredLocales();
  std::string out;
  // Only the first entry, the most preferred, is used. Joined with "_" it reads like an
  // environment locale, such as "pt_BR".
  if (list && list[0].language) {
    out = list[0].language;
    if (list[0].country) out += std::string("_") + list[0].country;
  }
  SDL_free(list);
  return out;
}

std::string machineModel() {
  std::ifstream f("/sys/devices/virtual/dmi/id/product_name");
  std::string name;
  if (f) std::getline(f, name);
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
  return name.empty() ? "PC" : name;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string languageOfLocale(std::string_view locale) {
  size_t n = 0;
  while (n < locale.size() && std::isalpha(static_cast<unsigned char>(locale[n]))) ++n;
  // "C" is too short and "POSIX" too long to be a language code.
  if (n < 2 || n > 3) return {};
  // The letters must end at a separator or at the end of the text: "en-US" and "de.UTF-8" pass,
  // "en1" does not.
  if (n < locale.size() && locale[n] != '_' && locale[n] != '-' && locale[n] != '.' &&
      locale[n] != '@')
    return {};
  std::string lang = lower(std::string(locale.substr(0, n)));
  if (lang == "c") return {};
  return lang;
}

std::string countryOfLocale(std::string_view locale) {
  if (languageOfLocale(locale).empty()) return {};
  size_t sep = locale.find_first_of("_-");
  if (sep == std::string_view::npos) return {};
  size_t end = sep + 1;
  while (end < locale.size() && std::isalpha(static_cast<unsigned char>(locale[end]))) ++end;
  // Only a two-letter part counts, so "zh_Hant" and "es_419" have no country.
  if (end - sep - 1 != 2) return {};
  std::string c(locale.substr(sep + 1, 2));
  for (auto& ch : c) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return c;
}

DeviceInfo DeviceInfo::detect(const std::string& langOverride, const std::string& storeOverride) {
  DeviceInfo d;
  d.platformName = SDL_GetPlatform();
  d.model = machineModel();
  std::string ui = localeFromEnv({"LC_ALL", "LC_MESSAGES", "LANG"});
  std::string loc = localeFromEnv({"LC_ALL", "LC_CTYPE", "LANG"});
  // SDL fills only what the environment left open.
  if (ui.empty() || loc.empty()) {
    std::string pref = preferredLocale();
    if (ui.empty()) ui = pref;
    if (loc.empty()) loc = pref;
  }
  d.interfaceLanguage = languageOfLocale(ui);
  d.localeLanguage = languageOfLocale(loc);
  d.localeCountry = countryOfLocale(loc);
  if (!langOverride.empty()) {
    std::string l = languageOfLocale(langOverride);
    if (l.empty()) {
      log("Error: --lang needs a language code such as en or es, not \"" + langOverride + "\"");
    } else {
      // The country goes with the override: "pt_BR" sets BR, while plain "es" clears the one found
      // before.
      d.interfaceLanguage = d.localeLanguage = l;
      d.localeCountry = countryOfLocale(langOverride);
    }
  }
  // The interface language must get its default first, since the locale language falls back on it.
  if (d.interfaceLanguage.empty()) d.interfaceLanguage = "en";
  if (d.localeLanguage.empty()) d.localeLanguage = d.interfaceLanguage;
  if (!storeOverride.empty()) {
    // An unknown name is kept after the warning rather than replaced by the default store.
    d.store = lower(storeOverride);
    if (d.store != "google" && d.store != "apple" && d.store != "amazon")
      log("Warning: unknown store \"" + storeOverride +
          "\" (google, apple or amazon): store links are off");
  }
  return d;
}

const DeviceInfo& device() {
  auto& d = current();
  if (!d) d = DeviceInfo::detect();
  return *d;
}

void setDevice(DeviceInfo info) { current() = std::move(info); }

void keepAwake(bool on) {
  gKeepAwake = on;
  applyKeepAwake();
}

void applyKeepAwake() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (gKeepAwake)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

bool isKeptAwake() { return gKeepAwake; }

}  // namespace engine
