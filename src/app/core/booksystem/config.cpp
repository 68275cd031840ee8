// Settings store: reading the build's identity, the language choice at start, and the
// options.cfg file. A damaged settings file never stops the app: what can be read is kept,
// the rest gets its default, and the file is rewritten with the damaged one kept beside it.
#include "app/core/booksystem/config.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/util/xmlparser.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/system/device.h"

namespace fabula {
namespace {

// Keeps the app's settings in memory and mirrors them to a small XML file in the documents folder.
// init runs three steps in a fixed order: readTaleId loads the tale's identity and languages,
// chooseLanguages picks defaults from them, and restore lays the saved values over those defaults.
// Each setter changes its field and then calls save, which writes the whole file from serialize.
// pLeaveFileAlone, set when the file on disk must not be replaced, turns save into a refusal for
// the rest of the run.
constexpr const char* kTag = "[Config] - ";

// The match is exact, so other capitals or added blanks make a mode invalid.
bool isTaleMode(std::string_view m) {
  return m == "readit" || m == "autoplay" || m == "readbymyself";
}

// A hand-edited file may write the level as " 2 " or "1.0": numbers like any other. Only the
// five whole levels are valid; anything else (1.5, 1e300, text) is not.
std::optional<int> parseLayout(const std::string& s) {
  const auto v = toNumber(s);
  // The range is tested before the cast because converting something like 1e300 to int is
  // undefined. The cast then exposes fractions: 2.5 becomes 2, which differs, and is refused.
  if (!v || !(*v >= 1 && *v <= 5) || *v != static_cast<double>(static_cast<int>(*v)))
    return std::nullopt;
  return static_cast<int>(*v);
}

// The narration's speed as the file writes it, and back: only the offered speeds are valid.
std::string voiceSpeedText(double speed) {
  // Exact comparison works because 0.75 and 1.25 have exact binary forms. Any other value is
  // written as normal speed.
  if (speed == 0.75) return "0.75";
  if (speed == 1.25) return "1.25";
  return "1";
}

std::optional<double> parseVoiceSpeed(const std::string& s) {
  // The file's number must equal an offered speed; there is no rounding to the nearest as in
  // setVoiceSpeed.
  const auto v = toNumber(s);
  for (double offered : Config::kVoiceSpeeds)
    if (v && *v == offered) return offered;
  return std::nullopt;
}

std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

std::string deviceLanguage() {
  const engine::DeviceInfo& d = engine::device();
  // iOS reports itself as "iPhone OS", and there the interface language is used; other platforms
  // go by the locale's language.
  return d.platformName == "iPhone OS" ? d.interfaceLanguage : d.localeLanguage;
}

Config::Config() : Config(deviceLanguage()) {}

// Members are initialised in the order the class declares them, so pDeviceLanguage, which takes
// the text by move, has to be declared after the three that copy it.
Config::Config(std::string device)
    : pLanguage(device),
      pTextLanguage(device),
      pVoiceLanguage(device),
      pDeviceLanguage(std::move(device)) {}

bool Config::init() {
  // Without the tale's identity nothing else is read or written, and the caller learns that the
  // start failed.
  if (!readTaleId()) return false;
  chooseLanguages();
  restore();
  return true;
}

bool Config::readTaleId() {
  std::string path = engine::folders().path(engine::Folder::Resource, kTaleIdFile);
  auto bytes = engine::readFile(path);
  if (!bytes) {
    engine::log(std::string(kTag) + "Error: cannot read " + path +
                "; the app cannot start without it");
    return false;
  }
  std::vector<std::string> lines;
  // This view points into the bytes read above, while the lines are stored as copies.
  std::string_view rest(*bytes);
  while (!rest.empty()) {
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // A file saved with Windows line ends must give the same codes.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    // The last line may lack a line end. If it has one, the rest is empty and the loop stops
    // without adding a blank line: "a\nb\n" gives two lines.
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  // The second line has to exist but may be empty; the first must hold text.
  if (lines.size() < 2 || lines[0].empty()) {
    engine::log(std::string(kTag) + "Error: " + path +
                " must hold the tale id and the analytics key on its first two lines; the app "
                "cannot start");
    return false;
  }
  pTaleId = lines[0];
  pAnalyticsKey = lines[1];
  // Cleared first so that a repeated read does not list the languages twice. Blank lines among
  // them are skipped.
  pAvailableLanguages.clear();
  for (std::size_t i = 2; i < lines.size(); ++i)
    if (!lines[i].empty()) pAvailableLanguages.push_back(lines[i]);
  return true;
}

void Config::chooseLanguages() {
  // Catalan readers are given Spanish. After that, a language that is not in the list becomes
  // English, which is also the result for an empty list.
  std::string lang = pDeviceLanguage == "ca" ? "es" : pDeviceLanguage;
  if (std::find(pAvailableLanguages.begin(), pAvailableLanguages.end(), lang) ==
      pAvailableLanguages.end())
    lang = "en";
  pLanguage = pTextLanguage = pVoiceLanguage = lang;
}

void Config::restore() {
  XMLParser parser;
  std::string path = engine::folders().path(engine::Folder::Documents, pFileName);
  // Each restore judges the file afresh, so an earlier refusal to write does not carry over.
  pLeaveFileAlone = false;
  engine::removeLeftoverTemporaries(path);
  // Tested before the file is opened or written, since something other than a plain file under
  // this name must be neither read as settings nor replaced.
  if (std::string kind = engine::unusualFileKind(path); !kind.empty()) {
    engine::log(std::string(kTag) + "Warning: " + path + " is " + kind +
                ", not a settings file; it is left alone and the settings last only this run");
    pLeaveFileAlone = true;
    return;
  }
  if (!engine::fileExists(path)) {  // the first run
    // The first run writes the defaults, including the languages just chosen for this device.
    save();
    return;
  }
  XmlParseResult r = parser.readFile(pFileName, engine::Folder::Documents);
  const XmlNode* config = r ? r.document->first("config") : nullptr;
  if (!config) {
    // No field has been touched yet, so what gets written is the full set of defaults.
    replaceDamaged(path, std::string(kTag) + "Warning: " + pFileName + " cannot be read (" +
                             (r ? std::string("no config element") : r.error) +
                             "); default settings written");
    return;
  }

  // Names are collected so that several bad fields cause one warning and one rewrite.
  std::vector<std::string> bad;
  // A missing or empty element is noted as bad and its field keeps the value it had.
  auto text = [&](std::string_view name) -> std::optional<std::string> {
    auto v = config->childValue(name);
    if (!v || v->empty()) {
      bad.emplace_back(name);
      return std::nullopt;
    }
    return v;
  };
  if (auto v = text("language")) pLanguage = *v;
  if (auto v = text("textlanguage")) pTextLanguage = *v;
  if (auto v = text("voicelanguage")) pVoiceLanguage = *v;
  // For the three switches any text other than "true" means off and is not counted as damage.
  if (auto v = text("music")) pMusicOn = *v == "true";
  if (auto v = text("voice")) pVoiceOn = *v == "true";
  if (auto v = text("text")) pTextOn = *v == "true";
  // Files from older builds have neither of these two.
  if (config->first("layout")) {
    auto layout = parseLayout(config->childValue("layout").value_or(""));
    if (layout)
      pLayout = *layout;
    else
      bad.emplace_back("layout");
  }
  if (config->first("talemode")) {
    auto mode = config->childValue("talemode").value_or("");
    if (isTaleMode(mode))
      pTaleMode = mode;
    else
      bad.emplace_back("talemode");
  }
  // Files written before the narration's speed could be chosen read it as normal speed.
  if (config->first("voicespeed")) {
    if (auto speed = parseVoiceSpeed(config->childValue("voicespeed").value_or("")))
      pVoiceSpeed = *speed;
    else
      bad.emplace_back("voicespeed");
  }
  // This comes last so that the rewrite holds every value that could be read: with no music
  // element and a layout of 7, only those two fall back.
  if (!bad.empty())
    replaceDamaged(path, std::string(kTag) + "Warning: " + pFileName + " has no valid " +
                             joinNames(bad) + "; defaults used there and the file rewritten");
}

void Config::replaceDamaged(const std::string& path, const std::string& warning) {
  // An empty file holds nothing worth keeping.
  if (engine::readFile(path).value_or("x").empty()) {
    engine::log(warning);
    save();
    return;
  }
  std::string error;
  // The old file must be put aside before save writes under the same name, or its content would be
  // lost.
  if (auto kept = engine::keepAside(path, &error)) {
    engine::log(warning + "; the old file is kept as " + *kept);
    save();
    return;
  }
  engine::log(std::string(kTag) + "Warning: " + pFileName +
              " is damaged and cannot be kept aside (" + error +
              "); it is left as it is and the settings last only this run");
  // From here on the setters still work in memory, but save writes nothing.
  pLeaveFileAlone = true;
}

// The element names must match those restore looks for. Values are escaped, so a "<" or "&" in one
// cannot break the file.
std::string Config::serialize() const {
  auto line = [](std::string_view tag, std::string_view value) {
    return "  <" + std::string(tag) + ">" + escapeXmlText(value) + "</" + std::string(tag) + ">\n";
  };
  auto b = [](bool v) { return v ? "true" : "false"; };
  std::string s = std::string(XMLParser::kHeaderLine) + "\n<config>\n";
  s += line("language", pLanguage);
  s += line("textlanguage", pTextLanguage);
  s += line("voicelanguage", pVoiceLanguage);
  s += line("music", b(pMusicOn));
  s += line("voice", b(pVoiceOn));
  s += line("text", b(pTextOn));
  s += line("layout", std::to_string(pLayout));
  s += line("talemode", pTaleMode);
  s += line("voicespeed", voiceSpeedText(pVoiceSpeed));
  s += "</config>";
  return s;
}

bool Config::save() const {
  // Also false when the write itself fails; the setters ignore the result, so a new value holds
  // for this run either way.
  if (pLeaveFileAlone) return false;
  return XMLParser().saveFile(serialize(), pFileName, engine::Folder::Documents);
}

void Config::setLanguage(std::string language) {
  pLanguage = std::move(language);
  save();
}
void Config::setTextLanguage(std::string language) {
  pTextLanguage = std::move(language);
  save();
}
void Config::setVoiceLanguage(std::string language) {
  pVoiceLanguage = std::move(language);
  save();
}
void Config::setMusicOn(bool on) {
  pMusicOn = on;
  save();
}
void Config::setVoiceOn(bool on) {
  pVoiceOn = on;
  save();
}
void Config::setTextOn(bool on) {
  pTextOn = on;
  save();
}
void Config::setLayout(int layout) {
  // Stored without a check: the caller must pass 1 to 5, since restore refuses anything else at
  // the next start.
  pLayout = layout;
  save();
}
void Config::setTaleMode(std::string mode) {
  // The mode has to be one that isTaleMode accepts, or the next restore reports it as invalid.
  pTaleMode = std::move(mode);
  save();
}
void Config::setVoiceSpeed(double speed) {
  // The search starts at normal speed and moves only to a strictly closer one, so 0.875, halfway
  // between 0.75 and 1, stays at 1. A NaN is never closer and also gives 1.
  double nearest = 1;
  for (double offered : kVoiceSpeeds)
    if (std::fabs(offered - speed) < std::fabs(nearest - speed)) nearest = offered;
  pVoiceSpeed = nearest;
  save();
}

}  // namespace fabula
