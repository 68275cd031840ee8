// The read-book popup's modes and language lists; see readbookpopup.h.
#include "app/scenes/readbookpopup.h"

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "app/core/booksystem/scenelayer.h"
#include "app/globals.h"
#include "app/util/appsound.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"

namespace fabula {

// Offers the tale's mode, its two languages and the narration speed, and writes each choice to
// gConfig at once. buildControls makes both language lists and wires the buttons; a picked row
// goes through its change method to foldAfterPick, which folds the list and renames the button a
// moment later. A mode is saved first, then the panel hides, and reading starts from the exit's
// callback. Without gConfig the lists are empty and choices are not saved.
ReadBookPopup::ReadBookPopup()
    : PopupPanel(PopupPanelOptions{.descriptionFile = "resource/common/readbookpopup.xml",
                                   .figureId = "dragonpopup",
                                   .acceptsHorizontal = false}) {}

void ReadBookPopup::buildControls(const engine::SceneParams&) {
  if (!sceneLayer()) return;

  // Here a tap beside the panel also folds the text list away.
  pBackdrop->setTapHandler([this](const engine::TouchEvent&) {
    if (pTextList) pTextList->setVisible(false);
    return true;
  });

  // A language without a name is only logged; showLanguage then puts its bare code on the button.
  if (gConfig)
    for (const std::string& code : gConfig->pAvailableLanguages)
      if (!languageName(code))
        engine::log("[Read Book] - Error: no name for the language \"" + code + "\"");

  const std::string text = gConfig ? gConfig->getTextLanguage() : std::string();
  const std::string voice = gConfig ? gConfig->getVoiceLanguage() : std::string();
  pTextList = buildList(text, "textbutton", "textbuttonlabel", kTextListY,
                        &ReadBookPopup::changeTextLanguage);
  pVoiceList = buildList(voice, "voicebutton", "voicebuttonlabel", kVoiceListY,
                         &ReadBookPopup::changeVoiceLanguage);

  // Button id and saved mode are not always the same word: "readittome" saves "readit".
  const std::pair<const char*, const char*> modes[] = {
      {"autoplay", "autoplay"}, {"readittome", "readit"}, {"readbymyself", "readbymyself"}};
  for (const auto& [button, mode] : modes)
    onTap(button, [this, mode = std::string(mode)] { chooseMode(mode); });

  for (const auto& [button, speed] : kSpeeds)
    onTap(button, [this, speed = speed] {
      // Unlike a mode, a speed tapped while the panel is leaving is ignored.
      if (!isHiding()) chooseSpeed(speed);
    });
  showSpeed(gConfig ? gConfig->getVoiceSpeed() : 1);
}

void ReadBookPopup::chooseSpeed(double speed) {
  if (gConfig) gConfig->setVoiceSpeed(speed);
  // Read back from the configuration, so the marker shows the speed it now holds rather than the
  // one asked for.
  showSpeed(gConfig ? gConfig->getVoiceSpeed() : speed);
}

void ReadBookPopup::showSpeed(double speed) {
  const SceneItemPtr marker = item("speedchosen");
  if (!marker || !marker->pDisplayGroup) return;
  // The exact comparison works for these speeds because 0.75, 1 and 1.25 have exact binary values.
  // A speed that matches no pill leaves the marker where it was.
  for (const auto& [button, offered] : kSpeeds)
    if (offered == speed)
      if (const SceneItemPtr pill = item(button); pill && pill->pDisplayGroup)
        marker->pDisplayGroup->setPosition(pill->pDisplayGroup->x(), pill->pDisplayGroup->y());
}

// Builds either list; `change` is the method its picked rows are passed to. The list starts hidden
// and its button toggles it. The caller must have checked that the scene layer exists.
std::shared_ptr<LanguageList> ReadBookPopup::buildList(
    const std::string& current, const std::string& buttonId, const std::string& labelId, float y,
    void (ReadBookPopup::*change)(LanguageRow&)) {
  static const std::vector<std::string> kNone;
  const auto& languages = gConfig ? gConfig->pAvailableLanguages : kNone;
  auto list = LanguageList::make(languages, current,
                                 [this, change](LanguageRow& row) { (this->*change)(row); });
  list->name = buttonId + "list";
  list->setPosition(kListX, y);
  list->setVisible(false);
  sceneLayer()->getDisplayGroup()->insert(list);
  showLanguage(labelId, current);
  // The tap handler holds the list weakly, so the button does not keep it alive.
  std::weak_ptr<LanguageList> weak = list;
  onTap(buttonId, [this, weak] {
    if (isHiding()) return;  // no list opens on a panel that is leaving
    if (auto l = weak.lock()) l->setVisible(!l->isVisible());
  });
  return list;
}

void ReadBookPopup::changeTextLanguage(LanguageRow& row) {
  playTapSound();
  if (pTextList) pTextList->choose(row);
  // Saved at once, so leaving before the fold delay has passed does not lose the pick.
  if (gConfig) gConfig->setTextLanguage(row.pLang);
  foldAfterPick(pTextList, "textbuttonlabel", row.pLang);
}

void ReadBookPopup::changeVoiceLanguage(LanguageRow& row) {
  playTapSound();
  if (pVoiceList) pVoiceList->choose(row);
  if (gConfig) gConfig->setVoiceLanguage(row.pLang);
  foldAfterPick(pVoiceList, "voicebuttonlabel", row.pLang);
}

void ReadBookPopup::foldAfterPick(const std::shared_ptr<LanguageList>& list,
                                  const std::string& labelId, const std::string& code) {
  std::weak_ptr<LanguageList> weak = list;
  // Tied to the view's lifetime because the callback uses `this`; the code is copied since the row
  // may be gone by then.
  engine::runtime().timers().performWithDelay(
      kListCloseDelay,
      [this, weak, labelId, code](const engine::TimerEvent&) {
        if (auto l = weak.lock()) l->setVisible(false);
        showLanguage(labelId, code);
      },
      1, engine::Lifetime(view));
}

void ReadBookPopup::showLanguage(const std::string& labelId, const std::string& code) {
  auto label = std::dynamic_pointer_cast<SimpleTextItem>(item(labelId));
  // An empty code, as when there is no configuration, leaves the label's text as it was.
  if (!label || code.empty()) return;
  label->changeText(languageName(code).value_or(code));
}

void ReadBookPopup::chooseMode(const std::string& mode) {
  // Must come before the exit, whose callback starts the reading that uses the mode.
  if (gConfig) gConfig->setTaleMode(mode);
  hide([] {
    if (gBookManager)
      gBookManager->startReading();
    else
      engine::log("[Read Book] - Error: there is no tale to read");
  });
}

void ReadBookPopup::exitBegins() {
  if (pTextList) pTextList->setVisible(false);
}

}  // namespace fabula
