// The parents area, the adults' screen behind the parental gate: the interface language, the
// maker's other apps in the store, rating the app and an e-mail to support, plus the tale's
// title and author. A language change rebuilds the screen through the language-reload scene.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/scenes/scenenames.h"
#include "app/scenes/screenbase.h"
#include "engine/core/events.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"

namespace fabula {

// One language of the row: its name, and a tap area a finger can hit around it.
class LanguageLabel : public engine::Group {
 public:
  static constexpr const char* kFont = "Questrian";
  static constexpr float kFontSize = 24;
  static constexpr float kTapHeight = 64;

  // The label for a language code ("fr" → "Français"; a code without a name gets no text).
  static std::shared_ptr<LanguageLabel> make(const std::string& code, bool current);
  // The width of the name alone, which the row spaces by.
  float textWidth() const;

  std::string pLang;
  bool pCurrent = false;
  engine::TextPtr text;
  std::shared_ptr<engine::Rectangle> tapArea;

 private:
  LanguageLabel() = default;
};

class ParentsArea : public ScreenBase {
 public:
  static constexpr const char* kSceneName = scenename::kParentsArea;
  // The language row's centre on the canvas and the room between two names.
  static constexpr float kRowX = 480, kRowY = 280, kLabelGap = 10;
  static constexpr float kEdgeMargin = 24;
  // The app's own id in the stores, for the rating page.
  static constexpr const char* kStoreAppId = "com.quillabee.fabula";

  void create(const engine::SceneParams& params) override;
  void show(engine::Phase phase, const engine::SceneParams& params) override;
  void destroy() override;

  void onMoreApps();
  void onRateItButton();
  void onSendEmail();
  // A tap on a language label: saves the language and rebuilds the screen in it.
  void changeLanguage(const LanguageLabel& label);

  const engine::GroupPtr& languageRow() const { return pLanguageRow; }
  const std::vector<std::shared_ptr<LanguageLabel>>& labels() const { return pLabels; }

 private:
  void buildLanguageRow();
  void setCredits();
  void goBack();
  bool onBackKey();

  engine::GroupPtr pLanguageRow;
  std::vector<std::shared_ptr<LanguageLabel>> pLabels;
  engine::ListenerHandle pBackKeyListener = 0;
  bool pLeaving = false;  // a way out has begun: further taps must not start another
};

// The version of this build ("0.1.0").
std::string appVersion();
// The support e-mail's body: room to write, then the app's version and the platform; nothing
// that could tell who the child is or which device it is.
std::string supportEmailBody(const std::string& version, const std::string& platform);

}  // namespace fabula
