// Facts about the device the app runs on: platform name, model, languages, app store,
// and keeping the screen awake. Read once at start-up; tests set them directly.
#pragma once

#include <string>
#include <string_view>

namespace engine {

struct DeviceInfo {
  std::string platformName;       // "Linux", as SDL names the platform
  std::string model;              // the machine's product name, or "PC"
  std::string interfaceLanguage;  // two-letter code of the user-interface language
  std::string localeLanguage;     // two-letter language part of the locale
  std::string localeCountry;      // two-letter country part of the locale, may be empty
  std::string store = "google";   // the app store this installation belongs to

  // langOverride (--lang) replaces both languages; storeOverride (--store) the store.
  static DeviceInfo detect(const std::string& langOverride = {},
                           const std::string& storeOverride = {});
};

// The device the app runs on (detected without overrides until set).
const DeviceInfo& device();
void setDevice(DeviceInfo info);

// "pt_BR.UTF-8" → "pt"; "de" → "de"; "C", "POSIX" and anything unreadable → "".
std::string languageOfLocale(std::string_view locale);
// "pt_BR.UTF-8" → "BR"; "" when there is none.
std::string countryOfLocale(std::string_view locale);

// Keeps the screen from dimming or locking while the app runs. Takes effect once video is up
// (asked earlier, it is applied by applyKeepAwake from the window's start).
void keepAwake(bool on);
void applyKeepAwake();
bool isKeptAwake();

}  // namespace engine
