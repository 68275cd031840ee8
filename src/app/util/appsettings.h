// The build's few outside addresses (the banner feed's base address, the store's developer
// page, the support e-mail and its subject), each with a shipped default that a line of the
// settings file "settings.cfg" in the documents folder, or the command line, may replace.
#pragma once

#include <string>
#include <vector>

namespace fabula {

struct AppSettings {
  std::string feedBase = "https://apps.quillabee.com/";
  std::string developerPage = "https://play.google.com/store/apps/developer?id=Quillabee";
  std::string supportEmail = "support@quillabee.com";
  std::string supportSubject = "[Fabula - Chispa y la estrella perdida]";

  static constexpr const char* kFileName = "settings.cfg";

  // Reads "key = value" lines (keys as the field names; "#" starts a comment) from the
  // documents folder. A missing file keeps the defaults; a line that cannot be used gives
  // one console line and is skipped.
  void load();
  // Applies the same lines from a text (tests, the file's reader).
  void parse(const std::string& text, const std::string& source);
};

// The one instance: defaults until start-up loads the file.
AppSettings& appSettings();

}  // namespace fabula
