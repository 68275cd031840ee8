// Localization: loading the strings file and the two lookups with their fallbacks.
#include "app/util/localize.h"

#include "app/core/booksystem/config.h"
#include "app/util/xmlparser.h"
#include "engine/core/log.h"

namespace fabula {

Localize::Localize() : Localize(deviceLanguage()) {}

Localize::Localize(std::string language) : pCurrentLanguage(std::move(language)) {}

void Localize::setPath(engine::Folder folder, std::string fileName) {
  pFilePath = folder;
  pFileName = std::move(fileName);
}

void Localize::init() {
  // Catalan is shown in Spanish. The swap happens only here, so a language set after init is used
  // as given.
  if (pCurrentLanguage == "ca") pCurrentLanguage = "es";
  XmlParseResult r = XMLParser().readFile(pFileName, pFilePath);
  // This pointer looks into the tree that r.document keeps alive, so r must outlast the loop
  // below.
  const XmlNode* strings = r ? r.document->first("strings") : nullptr;
  if (!strings) {
    engine::log("[Localize] - Warning: " + pFileName + " cannot be read (" +
                (r ? std::string("no strings element") : r.error) + "); texts stay untranslated");
    return;
  }
  // The default language stands in when the file names no source language, so setDefaultLanguage
  // has to come before init to count here.
  const std::string source = strings->attr("@originallanguage").value_or(pDefaultLanguage);
  for (const auto& entry : strings->child("string")) {
    const XmlNode* original = entry->first("original");
    if (!original || !original->value()) continue;
    const std::string& key = *original->value();
    if (pStrings.count(key)) continue;  // the first entry for a key wins
    auto& texts = pStrings[key];
    // The key is itself the text in the source language; a translation child for that same
    // language replaces it below.
    texts[source] = key;
    const XmlNode* translations = entry->first("translations");
    if (!translations) continue;
    for (const auto& tr : translations->child("translation")) {
      auto lang = tr->attr("@lang");
      // A translation without a language or a text has nothing to offer.
      if (lang && tr->value()) texts[*lang] = *tr->value();
    }
  }
}

std::string Localize::t(const std::string& key, const std::optional<std::string>& language) const {
  auto entry = pStrings.find(key);
  if (entry == pStrings.end()) return key;
  const auto& texts = entry->second;
  // With only "es" and "en" stored, a request for "fr" gives the "en" text. A language given by
  // the caller skips the current one and goes straight to the default.
  if (auto it = texts.find(language.value_or(pCurrentLanguage)); it != texts.end())
    return it->second;
  if (auto it = texts.find(pDefaultLanguage); it != texts.end()) return it->second;
  return key;
}

std::string Localize::getTranslationFromXML(const XmlNode& element,
                                            const std::optional<std::string>& language) const {
  auto group = element.child("translation");
  // A lone translation is used whatever its language, even when the caller asked for another.
  if (group.size() == 1) return group.first()->value().value_or("");
  std::map<std::string, std::string, std::less<>> texts;
  // A translation without text is stored as an empty string and still counts as found, so it ends
  // the search below. For a repeated language the last one wins.
  for (const auto& tr : group)
    if (auto lang = tr->attr("@lang")) texts[*lang] = tr->value().value_or("");
  // Unlike t(), a requested language that is missing falls back to the current one before the
  // default.
  if (language)
    if (auto it = texts.find(*language); it != texts.end()) return it->second;
  if (auto it = texts.find(pCurrentLanguage); it != texts.end()) return it->second;
  if (auto it = texts.find(pDefaultLanguage); it != texts.end()) return it->second;
  return "";
}

}  // namespace fabula
