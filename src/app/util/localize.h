// Translation of every shown text: interface strings are Spanish source keys looked up in
// the strings file; texts inside description files carry their own translation children.
// All languages stay in memory, so switching the current language needs no reload.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/folders.h"

namespace fabula {

class XmlNode;

class Localize {
 public:
  // The current language starts as the device's.
  Localize();
  explicit Localize(std::string language);

  void setLanguage(std::string language) { pCurrentLanguage = std::move(language); }
  void setDefaultLanguage(std::string language) { pDefaultLanguage = std::move(language); }
  void setPath(engine::Folder folder, std::string fileName);
  // Loads the strings file. A missing or unreadable file leaves every key untranslated.
  void init();

  // The key's text in the language (the current one when not given), falling back to the
  // default language and then to the key itself.
  std::string t(const std::string& key,
                const std::optional<std::string>& language = std::nullopt) const;
  // The text of an element's translation children for the language.
  std::string getTranslationFromXML(
      const XmlNode& element, const std::optional<std::string>& language = std::nullopt) const;

  std::string pCurrentLanguage;
  std::string pDefaultLanguage = "en";
  engine::Folder pFilePath = engine::Folder::Resource;
  std::string pFileName = "strings.lan";
  std::map<std::string, std::map<std::string, std::string>, std::less<>> pStrings;
};

}  // namespace fabula
