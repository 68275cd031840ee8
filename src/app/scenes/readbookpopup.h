// The read-book popup: the reader picks how the tale is read (each of three mode buttons saves
// its mode and starts reading once the panel has left) and, in two drop-down lists, the
// languages of the text and of the narration, each saved the moment it is picked; three pills
// choose how fast the narration reads, saved at once too.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "app/scenes/languagelist.h"
#include "app/scenes/popuppanel.h"
#include "app/scenes/scenenames.h"

namespace fabula {

class ReadBookPopup : public PopupPanel {
 public:
  static constexpr const char* kSceneName = scenename::kReadBookPopup;
  // Where the lists hang in the panel's layer, under their buttons.
  static constexpr float kListX = 617, kTextListY = 339, kVoiceListY = 390;
  // A picked row shows for a moment before its list folds away.
  static constexpr double kListCloseDelay = 100;

  ReadBookPopup();

  void changeTextLanguage(LanguageRow& row);
  void changeVoiceLanguage(LanguageRow& row);
  // Saves the mode; the first mode picked also starts reading once the panel has left, and
  // reading then takes the mode saved last.
  void chooseMode(const std::string& mode);
  // Saves the narration's speed and marks its pill.
  void chooseSpeed(double speed);

  // The speed pills and what each chooses.
  static constexpr std::pair<const char*, double> kSpeeds[] = {
      {"speedslow", 0.75}, {"speednormal", 1}, {"speedfast", 1.25}};

  // Null when the description file was missing.
  const std::shared_ptr<LanguageList>& textList() const { return pTextList; }
  const std::shared_ptr<LanguageList>& voiceList() const { return pVoiceList; }

 protected:
  void buildControls(const engine::SceneParams& params) override;
  void exitBegins() override;

 private:
  std::shared_ptr<LanguageList> buildList(const std::string& current, const std::string& buttonId,
                                          const std::string& labelId, float y,
                                          void (ReadBookPopup::*change)(LanguageRow&));
  // After a moment: the list folds away and its button's label names the picked language.
  void foldAfterPick(const std::shared_ptr<LanguageList>& list, const std::string& labelId,
                     const std::string& code);
  void showLanguage(const std::string& labelId, const std::string& code);
  // Moves the golden pill over the pill of this speed.
  void showSpeed(double speed);

  std::shared_ptr<LanguageList> pTextList, pVoiceList;
};

}  // namespace fabula
