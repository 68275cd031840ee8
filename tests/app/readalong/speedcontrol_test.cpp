// The read-book popup's reading-speed pills: the golden pill marks the saved speed when the
// popup opens, a tap saves its speed at once and moves the mark, and the labels are in the
// interface language.
#include <gtest/gtest.h>

#include "../readbook/support.h"
#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "app/scenes/readbookpopup.h"

namespace {

using fabula::ReadBookPopup;

class SpeedControl : public readbooktest::ReadBookTest {
 protected:
  std::shared_ptr<ReadBookPopup> openPopup() {
    auto popup = open<ReadBookPopup>("readbookpopup");
    // A fatal assertion cannot be used in a function that returns a value, so this only records
    // the failure and the tests assert the pointer themselves.
    EXPECT_TRUE(popup && popup->sceneLayer());
    return popup;
  }
  // Gives null both for an unknown id and for an entry without an item, so callers need to check
  // only the result.
  static engine::ObjectPtr part(const ReadBookPopup& popup, const std::string& id) {
    auto found = popup.sceneLayer()->getItemById(id);
    return found && found->item ? found->item->pDisplayGroup : nullptr;
  }
  // The pill the golden mark covers.
  static std::string marked(const ReadBookPopup& popup) {
    // The mark counts as covering a pill only when both coordinates are exactly equal; a mark that
    // is missing or between pills gives "none", which matches no pill id.
    const auto mark = part(popup, "speedchosen");
    for (const auto& [id, speed] : ReadBookPopup::kSpeeds) {
      const auto pill = part(popup, id);
      if (mark && pill && mark->x() == pill->x() && mark->y() == pill->y()) return id;
    }
    return "none";
  }
  // An item that is missing or is not a text gives an empty string, so the comparison with the
  // expected label fails instead of crashing.
  static std::string label(const ReadBookPopup& popup, const std::string& id) {
    auto found = popup.sceneLayer()->getItemById(id);
    auto text = found ? std::dynamic_pointer_cast<fabula::SimpleTextItem>(found->item) : nullptr;
    return text ? text->pMultiLineText->text() : std::string();
  }
};

}  // namespace

TEST_F(SpeedControl, MarksTheSavedSpeedAndATapSavesAnotherAtOnce) {
  // Set before the popup opens, because the first check is about where the mark stands on opening.
  fabula::gConfig->setVoiceSpeed(0.75);
  auto popup = openPopup();
  ASSERT_TRUE(popup);
  EXPECT_EQ(marked(*popup), "speedslow");

  // Starting from 0.75, each tap picks a speed other than the current one, so every round must
  // change both the setting and the mark.
  const std::pair<const char*, double> taps[] = {
      {"speedfast", 1.25}, {"speednormal", 1}, {"speedslow", 0.75}};
  for (const auto& [id, speed] : taps) {
    SCOPED_TRACE(id);
    const int tapsHeard = plays("tap");
    tapOn(part(*popup, id));
    EXPECT_EQ(fabula::gConfig->getVoiceSpeed(), speed);
    EXPECT_EQ(marked(*popup), id);
    EXPECT_EQ(plays("tap"), tapsHeard + 1);
    // Read with the popup still open, which shows that the speed is saved without closing or
    // confirming anything.
    const std::string file =
        engine::readFile(engine::folders().path(engine::Folder::Documents, "options.cfg"))
            .value_or("");
    // The number is spelled out because std::to_string would give 1.250000, which is not how the
    // file writes it.
    EXPECT_NE(file.find(std::string("<voicespeed>") + (speed == 1      ? "1"
                                                       : speed == 0.75 ? "0.75"
                                                                       : "1.25")),
              std::string::npos);
  }
  EXPECT_EQ(overlay(), "readbookpopup") << "choosing a speed starts nothing";
}

TEST_F(SpeedControl, TheLabelsAreInTheInterfaceLanguage) {
  const struct {
    const char* lang;
    const char* title;
    const char* slow;
    const char* fast;
  } cases[] = {{"es", "Velocidad de lectura", "Despacio", "Rápido"},
               {"en", "Reading speed", "Slow", "Fast"},
               {"de", "Lesetempo", "Langsam", "Schnell"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    // The language is changed while no popup is open, so each round checks labels on a popup
    // opened in that language.
    fabula::gConfig->setLanguage(c.lang);
    auto popup = openPopup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(label(*popup, "speedlabel"), c.title);
    EXPECT_EQ(label(*popup, "speedslowlabel"), c.slow);
    EXPECT_EQ(label(*popup, "speedfastlabel"), c.fast);
    // The popup is hidden and given half a second before the next round opens its own.
    scenes().hideOverlay();
    harness->wait(500);
  }
}
