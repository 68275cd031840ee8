// Device facts: languages from the locale variables or --lang, the store from --store.
#include "engine/system/device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/log.h"

namespace {

// Pins the parsing rules: a language has two or three letters ("ast" passes, "english" does not),
// the country comes back in capitals ("en-us" gives "US"), and anything after "." or "@" is
// dropped. Without a valid language there is no country either, as "12_AB" shows.
TEST(Locale, LanguageAndCountryParts) {
  struct Case {
    const char *locale, *lang, *country;
  } cases[] = {
      {"pt_BR.UTF-8", "pt", "BR"},
      {"es_ES", "es", "ES"},
      {"de_DE@euro", "de", "DE"},
      {"en-us", "en", "US"},
      {"fr", "fr", ""},
      {"ast_ES", "ast", "ES"},
      {"C", "", ""},
      {"C.UTF-8", "", ""},
      {"POSIX", "", ""},
      {"", "", ""},
      {"12_AB", "", ""},
      {"english", "", ""},
  };
  for (auto& c : cases) {
    EXPECT_EQ(engine::languageOfLocale(c.locale), c.lang) << c.locale;
    EXPECT_EQ(engine::countryOfLocale(c.locale), c.country) << c.locale;
  }
}

// Clears the locale variables so that the machine's own settings cannot decide a result. TearDown
// puts them back even when an assertion ends a test early.
class DeviceEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"}) {
      const char* old = getenv(v);
      saved.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
      unsetenv(v);
    }
  }
  void TearDown() override {
    for (auto& [k, v] : saved)
      if (v)
        setenv(k.c_str(), v->c_str(), 1);
      else
        unsetenv(k.c_str());
  }
  // nullopt marks a variable that was not set at all; it must be unset again, not set to an empty
  // string.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// The two languages are looked up separately: LC_MESSAGES decides the interface language while the
// locale still comes from LANG. LC_ALL then overrides both.
TEST_F(DeviceEnv, LocaleVariablesInPosixOrder) {
  setenv("LANG", "fr_FR.UTF-8", 1);
  setenv("LC_MESSAGES", "de_AT.UTF-8", 1);
  auto d = engine::DeviceInfo::detect();
  EXPECT_EQ(d.interfaceLanguage, "de");
  EXPECT_EQ(d.localeLanguage, "fr");
  EXPECT_EQ(d.localeCountry, "FR");
  setenv("LC_ALL", "ca_ES.UTF-8", 1);
  d = engine::DeviceInfo::detect();
  EXPECT_EQ(d.interfaceLanguage, "ca");
  EXPECT_EQ(d.localeLanguage, "ca");
  EXPECT_EQ(d.platformName, "Linux");
  EXPECT_FALSE(d.model.empty());
  EXPECT_EQ(d.store, "google");
}

TEST_F(DeviceEnv, LangAndStoreFlagsWin) {
  setenv("LANG", "es_ES.UTF-8", 1);
  auto d = engine::DeviceInfo::detect("it", "Amazon");
  EXPECT_EQ(d.interfaceLanguage, "it");
  EXPECT_EQ(d.localeLanguage, "it");
  EXPECT_EQ(d.store, "amazon");

  std::vector<std::string> lines;
  engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  d = engine::DeviceInfo::detect("not a language", "steam");
  // The sink writes to a local vector, so it must be gone before the test returns.
  engine::setLogSink({});
  EXPECT_EQ(d.interfaceLanguage, "es") << "a bad --lang keeps the locale's language";
  EXPECT_EQ(d.store, "steam");
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(DeviceEnv, PlainCLocaleFallsBackToEnglish) {
  setenv("LC_ALL", "C", 1);
  setenv("LANG", "C.UTF-8", 1);
  setenv("SDL_HINT_PREFERRED_LOCALES", "", 1);
  auto d = engine::DeviceInfo::detect();
  EXPECT_EQ(d.interfaceLanguage.size(), 2u);
  EXPECT_EQ(d.localeLanguage.size(), 2u);
}

TEST(KeepAwake, AskedBeforeVideoStartsItHoldsOnceTheWindowAppliesIt) {
  // The dummy driver lets video start on a machine without a display.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  engine::keepAwake(true);  // start-up asks before the window exists
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  // Puts SDL in the opposite state first, so the check below can pass only if applyKeepAwake()
  // carries out the earlier request. With video running, keepAwake(false) then works at once,
  // without another apply.
  SDL_EnableScreenSaver();
  engine::applyKeepAwake();
  EXPECT_FALSE(SDL_IsScreenSaverEnabled());
  engine::keepAwake(false);
  EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
