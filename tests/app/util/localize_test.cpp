// Localization: strings file loading rules, the lookup fallbacks of t and of translation
// children, and a missing strings file.
#include "app/util/localize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/util/xmlparser.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"

using fabula::Localize;

namespace {

const std::string kFixtures = std::string(FABULA_SOURCE_DIR) + "/tests/app/util/fixtures";

class LocalizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override { engine::setLogSink({}); }
  // The resource folder must be set before init, which reads the strings file from it. The folder
  // stays set after the call, so later inits in the same test use it too.
  Localize loaded(const std::string& dir, const std::string& lang) {
    engine::folders().setResourceDir(kFixtures + dir);
    Localize l(lang);
    l.init();
    return l;
  }
  std::vector<std::string> lines;
};

TEST_F(LocalizeTest, LookupFallbacks) {
  Localize l = loaded("", "fr");
  EXPECT_TRUE(lines.empty());
  struct Case {
    std::string lang;
    std::string key;
    std::optional<std::string> asked;
    std::string want;
  } cases[] = {
      {"fr", "Jugar", std::nullopt, "Play"},  // no "fr" text: the default language's
      {"fr", "Jugar", "de", "Spielen"},
      {"it", "Salir", std::nullopt, "Salir"},  // the key itself is the source-language text
      {"fr", "Salir", std::nullopt, "Quitter"},
      {"en", "¿Seguro que quieres salir?", std::nullopt,
       "Do you really want to leave?"},  // later text wins
      {"fr", "No existe", std::nullopt, "No existe"},
      {"fr", "", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    // One loaded object serves all the cases; only the current language changes. A language passed
    // to t takes precedence over it, as "de" does over "fr" for "Jugar", and an unknown or empty
    // key comes back as it is.
    l.setLanguage(c.lang);
    EXPECT_EQ(l.t(c.key, c.asked), c.want) << c.key << " in " << c.lang;
  }
  EXPECT_EQ(l.pStrings.size(), 3u);  // the repeated "Jugar" entry is passed over whole
}

TEST_F(LocalizeTest, SourceLanguageOfTheFile) {
  Localize l = loaded("/es", "es");
  EXPECT_EQ(l.t("Hola"), "Hola");
  EXPECT_EQ(l.t("Adiós"), "¡Adiós!");  // an "es" translation replaces the key
  l.setLanguage("fr");
  EXPECT_EQ(l.t("Hola"), "Hello");
  // The fallback is the default language, not the file's source language.
  l.setDefaultLanguage("de");
  // With "fr" current, this key gave the English "Hello" a moment ago through the default
  // language. Now that the default is "de", no text is found and the key itself is returned.
  EXPECT_EQ(l.t("Hola"), "Hola");
  EXPECT_EQ(l.t("Hola", "es"), "Hola");
}

TEST_F(LocalizeTest, SingleEntryFileAndCatalan) {
  Localize l = loaded("/single", "ca");
  // Catalan was asked for, but the object works in Spanish: "ca" is replaced by "es" and not kept
  // as a language of its own.
  EXPECT_EQ(l.pCurrentLanguage, "es");
  EXPECT_EQ(l.t("Uno", "en"), "One");
  EXPECT_EQ(l.t("Uno"), "One");  // no "es" text: the default language's
}

TEST_F(LocalizeTest, MissingStringsFileLeavesKeysWithOneLine) {
  Localize l = loaded("/none", "en");
  // Loading without a file is not fatal: it leaves one log line, and t answers with the keys.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("strings.lan"), std::string::npos) << lines[0];
  EXPECT_EQ(l.t("Jugar"), "Jugar");
  // setPath points the next init elsewhere.
  l.setPath(engine::Folder::Resource, "sample.xml");
  // The folder has to move as well, because the one set by loaded holds no files to read.
  engine::folders().setResourceDir(kFixtures);
  l.init();
  // The lines are not cleared in between, so this total is the missing file's line plus one for
  // sample.xml.
  EXPECT_EQ(lines.size(), 2u);  // a document without a strings element
  l.setPath(engine::Folder::Resource, "strings.lan");
  // An init that failed twice does not block a later one; after the path is corrected the texts
  // load normally.
  l.init();
  EXPECT_EQ(l.t("Jugar"), "Play");
}

TEST_F(LocalizeTest, TranslationChildren) {
  // A single child is returned whatever its language. Among several, the asked language comes
  // first, then the current one, then the default "en", and otherwise the result is empty: with
  // "es" and "fr" children, asking for "de" while "es" is current gives "Jugar", while "it" with
  // nothing asked gives "". Of two children in the same language the last one wins.
  struct Case {
    std::string xml;
    std::string current;
    std::optional<std::string> asked;
    std::string want;
  } cases[] = {
      {R"(<t><translation lang="en">Play</translation></t>)", "es", std::nullopt,
       "Play"},  // one: as is
      {R"(<t><translation lang="en">Play</translation></t>)", "es", "fr", "Play"},
      {R"(<t><translation>Solo</translation></t>)", "es", std::nullopt, "Solo"},
      {R"(<t><translation lang="es">Jugar</translation><translation lang="en">Play</translation></t>)",
       "it", std::nullopt, "Play"},
      {R"(<t><translation lang="es">Jugar</translation><translation lang="fr">Jouer</translation></t>)",
       "it", std::nullopt, ""},
      {R"(<t><translation lang="es">Jugar</translation><translation lang="fr">Jouer</translation></t>)",
       "it", "fr", "Jouer"},
      {R"(<t><translation lang="es">Jugar</translation><translation lang="fr">Jouer</translation></t>)",
       "es", "de", "Jugar"},
      {R"(<t><translation lang="fr">A</translation><translation lang="fr">B</translation></t>)",
       "fr", std::nullopt, "B"},
      {R"(<t><translation>x</translation><translation lang="en">Play</translation></t>)", "fr",
       std::nullopt, "Play"},
      {R"(<t/>)", "es", std::nullopt, ""},
  };
  // init is never called on this object, so the results come from the XML given and the built-in
  // default language alone, not from a strings file.
  Localize l("es");
  fabula::XMLParser p;
  for (const auto& c : cases) {
    auto doc = p.ParseXmlText(c.xml);
    ASSERT_TRUE(doc) << c.xml;
    l.setLanguage(c.current);
    EXPECT_EQ(l.getTranslationFromXML(*doc.document->first("t"), c.asked), c.want) << c.xml;
  }
}

}  // namespace
