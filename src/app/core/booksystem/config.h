// The settings store: the build's identity (tale id, analytics key, offered languages from
// taleId.txt) and the user's choices, kept in options.cfg in the documents folder and
// rewritten whole after every change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fabula {

// The device's language: the interface language on iOS, the locale's language elsewhere.
std::string deviceLanguage();

class Config {
 public:
  // The three languages start as the given device language (the platform's when not given).
  Config();
  explicit Config(std::string deviceLanguage);

  // Reads taleId.txt, chooses the languages, then restores or creates options.cfg.
  // False (after one console line) when taleId.txt is missing or lacks the tale id and the
  // analytics key: the app cannot start without them.
  bool init();
  // Writes options.cfg; false when the write failed (the values stay in memory).
  bool save() const;

  const std::string& getLanguage() const { return pLanguage; }
  void setLanguage(std::string language);
  const std::string& getTextLanguage() const { return pTextLanguage; }
  void setTextLanguage(std::string language);
  const std::string& getVoiceLanguage() const { return pVoiceLanguage; }
  void setVoiceLanguage(std::string language);
  bool getMusicOn() const { return pMusicOn; }
  void setMusicOn(bool on);
  bool getVoiceOn() const { return pVoiceOn; }
  void setVoiceOn(bool on);
  bool getTextOn() const { return pTextOn; }
  void setTextOn(bool on);
  void setLayout(int layout);
  const std::string& getTaleMode() const { return pTaleMode; }
  void setTaleMode(std::string mode);
  // How fast the narration is read: one of kVoiceSpeeds (another value takes the nearest).
  double getVoiceSpeed() const { return pVoiceSpeed; }
  void setVoiceSpeed(double speed);
  void setFileName(std::string fileName) {
    pFileName = std::move(fileName);
    pLeaveFileAlone = false;  // a refusal was about the other file
  }

  // The text save() writes.
  std::string serialize() const;

  static constexpr std::string_view kTaleIdFile = "taleId.txt";
  static constexpr double kVoiceSpeeds[] = {0.75, 1, 1.25};

  std::string pTaleId;
  std::string pAnalyticsKey;
  std::vector<std::string> pAvailableLanguages;
  std::string pLanguage;
  std::string pTextLanguage;
  std::string pVoiceLanguage;
  bool pMusicOn = true;
  bool pVoiceOn = true;
  bool pTextOn = true;
  int pLayout = 3;
  std::string pTaleMode = "readit";
  double pVoiceSpeed = 1;
  std::string pFileName = "options.cfg";

 private:
  bool readTaleId();
  void chooseLanguages();
  void restore();
  // Keeps a damaged options.cfg aside, then writes the settings held; one line either way.
  void replaceDamaged(const std::string& path, const std::string& warning);

  std::string pDeviceLanguage;
  // What stands there is not ours to replace (a link, a FIFO, a folder, a damaged file that
  // could not be kept aside): the settings live in memory only.
  bool pLeaveFileAlone = false;
};

}  // namespace fabula
