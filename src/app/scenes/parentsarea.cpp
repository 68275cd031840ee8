// The parents area: built from its description, the language row, the ways to the store, the
// rating page and the support e-mail, all through the engine's launcher.
#include "app/scenes/parentsarea.h"

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "app/globals.h"
#include "app/scenes/languagelist.h"
#include "app/scenes/scenenames.h"
#include "app/scenes/screenedge.h"
#include "app/util/analytics.h"
#include "app/util/appsettings.h"
#include "app/util/appsound.h"
#include "app/util/localize.h"
#include "app/util/xmlparser.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "engine/system/device.h"
#include "engine/system/launcher.h"

namespace fabula {
namespace {

constexpr const char* kFolder = "resource/parentsarea/";

engine::Color rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }
const engine::Color kLabelColour = rgb(100, 100, 100), kCurrentColour = rgb(148, 53, 185);

}  // namespace

std::string appVersion() { return FABULA_VERSION; }

std::string supportEmailBody(const std::string& version, const std::string& platform) {
  // Blank lines first, where the parent writes; the facts support needs below a signature line.
  return "\n\n\n-- \nFabula " + version + " (" + (platform.empty() ? "unknown" : platform) + ")\n";
}

std::shared_ptr<LanguageLabel> LanguageLabel::make(const std::string& code, bool current) {
  std::shared_ptr<LanguageLabel> label(new LanguageLabel());
  label->pLang = code;
  label->pCurrent = current;
  label->name = "language_" + code;
  label->text = engine::Text::create(languageName(code).value_or(""), kFont, kFontSize, 0,
                                     engine::TextAlign::Center);
  label->text->setColor(current ? kCurrentColour : kLabelColour);
  // Invisible but hit-testable: a 24-unit name alone is a small target for a finger.
  label->tapArea =
      engine::Rectangle::create(label->textWidth() + ParentsArea::kLabelGap, kTapHeight);
  label->tapArea->setFillColor({0, 0, 0, 0});
  label->insert(label->tapArea);
  label->insert(label->text);
  return label;
}

float LanguageLabel::textWidth() const { return text ? text->width() : 0; }

void ParentsArea::create(const engine::SceneParams&) {
  pLeaving = false;
  pBackKeyListener = engine::runtime().events().addEventListener(
      "key", [this](const engine::Event& e) { return e.get("keyName") == "back" && onBackKey(); },
      engine::Lifetime(view));
  if (!buildFromFile("resource/parentsarea/parentsarea.xml", kFolder)) return;

  buildLanguageRow();
  onTap("backbutton", [this] { goBack(); });
  onTap("moreappsbutton", [this] { onMoreApps(); });
  onTap("rateitbutton", [this] { onRateItButton(); });
  onTap("supportemail", [this] { onSendEmail(); });
  // Designed near the canvas's corner, the back button would touch the edge of a narrow phone.
  if (auto back = item("backbutton")) keepInsideScreen({back->pDisplayGroup}, kEdgeMargin);
  setCredits();
  Analytics::logEvent(events::kParentsArea);
}

void ParentsArea::buildLanguageRow() {
  pLanguageRow = engine::Group::create();
  pLanguageRow->name = "languagerow";
  pLanguageRow->setAnchorChildren(true);
  const std::string current = gConfig ? gConfig->getLanguage() : std::string();
  const std::vector<std::string> languages =
      gConfig ? gConfig->pAvailableLanguages : std::vector<std::string>{};
  // Left to right, each name kLabelGap after the one before it.
  float left = 0;
  for (const std::string& code : languages) {
    auto label = LanguageLabel::make(code, code == current);
    const float width = label->textWidth();
    label->setX(left + width / 2);
    left += width + kLabelGap;
    if (!label->pCurrent) {
      LanguageLabel* raw = label.get();
      label->setTapHandler([this, raw](const engine::TouchEvent&) {
        changeLanguage(*raw);
        return true;
      });
    }
    pLanguageRow->insert(label);
    pLabels.push_back(std::move(label));
  }
  pLanguageRow->setPosition(kRowX, kRowY);
  pSceneLayer->getDisplayGroup()->insert(pLanguageRow);
}

void ParentsArea::setCredits() {
  auto credits = std::dynamic_pointer_cast<SimpleTextItem>(item("credits"));
  if (!credits) {
    engine::log("[Parents Area] - Error: item not found: credits");
    return;
  }
  // Without a tale the description's own text (the title) stays.
  if (!gBookManager || !gBookManager->pTitle || !_) return;
  std::string text = _->getTranslationFromXML(*gBookManager->pTitle) + " - ";
  if (gBookManager->pAuthor) text += gBookManager->pAuthor->value().value_or("");
  credits->changeText(text);
}

void ParentsArea::show(engine::Phase phase, const engine::SceneParams&) {
  if (phase == engine::Phase::Will) engine::runtime().scenes().removePreviousScene();
}

void ParentsArea::destroy() {
  if (pBackKeyListener) engine::runtime().events().removeEventListener(pBackKeyListener);
  pBackKeyListener = 0;
  pLabels.clear();
  pLanguageRow.reset();
  ScreenBase::destroy();
}

void ParentsArea::goBack() {
  if (pLeaving) return;
  pLeaving = true;
  engine::runtime().scenes().gotoScene(scenename::kChoosePuzzle,
                                       engine::SceneOptions{.effect = "fade", .time = 300});
}

bool ParentsArea::onBackKey() {
  auto& scenes = engine::runtime().scenes();
  if (scenes.getScene(sceneName()).get() != this || scenes.getSceneName("current") != sceneName() ||
      !scenes.getSceneName("overlay").empty())
    return false;
  // The same as the back button; while leaving the key is just kept.
  if (!pLeaving) {
    playTapSound();
    goBack();
  }
  return true;
}

void ParentsArea::onMoreApps() {
  Analytics::logEvent(events::kMoreAppsButton);
  // The developer page is a Google Play page; other stores get nothing opened.
  if (gStore == "google") engine::openURL(appSettings().developerPage);
}

void ParentsArea::onRateItButton() {
  Analytics::logEvent(events::kRateItButton);
  engine::requestRating(gStore, kStoreAppId, {"google", "amazon"});
}

void ParentsArea::onSendEmail() {
  const AppSettings& settings = appSettings();
  engine::openEmail({settings.supportEmail}, settings.supportSubject,
                    supportEmailBody(appVersion(), engine::device().platformName));
}

void ParentsArea::changeLanguage(const LanguageLabel& label) {
  if (pLeaving || label.pCurrent || !gConfig) return;
  pLeaving = true;
  playTapSound();
  gConfig->setLanguage(label.pLang);
  engine::runtime().scenes().gotoScene(scenename::kLanguageReload,
                                       engine::SceneOptions{.effect = "", .time = 0});
}

}  // namespace fabula
