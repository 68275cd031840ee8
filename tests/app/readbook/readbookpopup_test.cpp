// The read-book popup: the language rows as drawn, picking a language (saved at once, the list
// folding 100 ms later), the backdrop folding only the text list, the mode buttons starting
// the tale once the panel has left (once, in the mode tapped last), and closing keeping the
// languages for the next opening.
#include "app/scenes/readbookpopup.h"

#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "support.h"

namespace {

using fabula::LanguageRow;
using fabula::ReadBookPopup;

// Channels are given as 0 to 255 and divided down to the 0 to 1 floats of engine::Color, so 153
// becomes 0.6; alpha is fixed at 1.
engine::Color rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

// Compares red, green and blue only; a difference in alpha passes unnoticed.
void expectColor(const engine::Color& c, const engine::Color& want) {
  EXPECT_FLOAT_EQ(c.r, want.r);
  EXPECT_FLOAT_EQ(c.g, want.g);
  EXPECT_FLOAT_EQ(c.b, want.b);
}

class ReadBookPopupTest : public readbooktest::ReadBookTest {
 protected:
  // open() waits out the entrance before returning, so the panel is at rest when a test aims a tap
  // at one of its parts. Calling this again replaces popup with whatever the second opening
  // serves.
  void openPopup() {
    popup = open<ReadBookPopup>("readbookpopup");
    ASSERT_TRUE(popup && popup->sceneLayer());
  }
  engine::ObjectPtr part(const std::string& id) {
    return popup->sceneLayer()->getItemById(id)->item->pDisplayGroup;
  }
  // An item of another type gives an empty string, so a wrong id of that kind shows up as a failed
  // comparison with the expected label.
  std::string label(const std::string& id) {
    auto text = std::dynamic_pointer_cast<fabula::SimpleTextItem>(
        popup->sceneLayer()->getItemById(id)->item);
    return text ? text->pMultiLineText->text() : std::string();
  }
  // Finds a row by language code, not by position, so the tests don't depend on the order of the
  // list. A missing code records a failure and returns null.
  std::shared_ptr<LanguageRow> row(const std::shared_ptr<fabula::LanguageList>& list,
                                   const std::string& code) {
    for (const auto& r : list->rows())
      if (r->pLang == code) return r;
    ADD_FAILURE() << "no row " << code;
    return nullptr;
  }
  void tapPart(const std::string& id) { tapOn(part(id)); }

  std::shared_ptr<ReadBookPopup> popup;
};

TEST_F(ReadBookPopupTest, TheTextListShowsTheAvailableLanguagesWithTheTextLanguageChosen) {
  // Languages and choice are set before the popup opens, because its rows and labels are expected
  // to reflect them as soon as it is up. The rows must keep this order.
  fabula::gConfig->pAvailableLanguages = {"es", "en", "fr"};
  fabula::gConfig->setTextLanguage("en");
  openPopup();
  const auto& list = popup->textList();
  ASSERT_EQ(list->rows().size(), 3u);
  EXPECT_FALSE(list->isVisible());
  EXPECT_FLOAT_EQ(list->x(), 617);
  EXPECT_FLOAT_EQ(list->y(), 339);
  EXPECT_FLOAT_EQ(popup->voiceList()->y(), 390);
  // Drawn above the layer's items, moving with the panel.
  EXPECT_EQ(list->parent(), popup->sceneLayer()->getDisplayGroup().get());
  // As the last child, the voice list is also drawn over the text list.
  EXPECT_EQ(popup->sceneLayer()->getDisplayGroup()->children().back(), popup->voiceList());

  const char* names[] = {"Español", "English", "Français"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const auto& r = list->rows()[i];
    // The pitch equals the row height of 40, so the rows sit at 0, 40 and 80 without gaps.
    EXPECT_FLOAT_EQ(r->y(), 40.0f * i);
    EXPECT_EQ(r->text->text(), names[i]);
    EXPECT_EQ(r->text->font(), "Bariol-Bold");
    EXPECT_FLOAT_EQ(r->text->fontSize(), 24);
    EXPECT_FLOAT_EQ(r->background->width(), 150);
    EXPECT_FLOAT_EQ(r->background->height(), 40);
    EXPECT_FLOAT_EQ(r->background->strokeWidth(), 2);
    expectColor(r->background->strokeColor(), rgb(153, 153, 153));
    // Index 1 is "en", the text language set above. Choosing a row changes its fill and text
    // colours; the stroke stays the same grey.
    const bool chosen = i == 1;
    EXPECT_EQ(r->isSelected(), chosen);
    expectColor(r->background->fillColor(), chosen ? rgb(135, 46, 90) : rgb(244, 244, 244));
    expectColor(r->text->color(), chosen ? rgb(255, 238, 9) : rgb(102, 102, 102));
    auto line = std::dynamic_pointer_cast<engine::Line>(r->children().back());
    ASSERT_TRUE(line);
    // Half of 150 to the left and half of 40 down: the line runs along the bottom edge of a box
    // centred on the row's origin.
    EXPECT_FLOAT_EQ(line->x(), -75);
    EXPECT_FLOAT_EQ(line->y(), 20);
    EXPECT_FLOAT_EQ(line->points().back().x, 150);
    EXPECT_FLOAT_EQ(line->lineWidth(), 2);
  }
  EXPECT_EQ(label("textbuttonlabel"), "English");
}

TEST_F(ReadBookPopupTest, ALanguageWithoutANameIsOfferedByItsCodeWithOneLine) {
  fabula::gConfig->pAvailableLanguages = {"es", "pt"};
  fabula::gConfig->setVoiceLanguage("pt");
  openPopup();
  EXPECT_EQ(row(popup->voiceList(), "pt")->text->text(), "pt");
  EXPECT_EQ(label("voicebuttonlabel"), "pt");
  // The code stands in for the name both in the row and on the button, yet the missing name may be
  // logged only once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "[Read Book] - Error: no name for the language \"pt\""),
            1);
}

TEST_F(ReadBookPopupTest, PickingDeutschSavesTheVoiceAtOnceAndFoldsTheListAMomentLater) {
  fabula::gConfig->setTextLanguage("en");
  fabula::gConfig->setVoiceLanguage("en");
  openPopup();
  tapPart("voicebutton");
  ASSERT_TRUE(popup->voiceList()->isVisible());
  tapOn(row(popup->voiceList(), "de"));
  EXPECT_EQ(fabula::gConfig->getVoiceLanguage(), "de");
  // A separate Config has to read the value back from storage; asking gConfig again would only
  // prove what is in memory.
  fabula::Config reread("en");  // written to the settings file at once
  ASSERT_TRUE(reread.init());
  EXPECT_EQ(reread.getVoiceLanguage(), "de");
  EXPECT_TRUE(row(popup->voiceList(), "de")->isSelected());
  EXPECT_FALSE(row(popup->voiceList(), "en")->isSelected());
  EXPECT_TRUE(popup->voiceList()->isVisible());
  // The selection has already moved to the new row, but the button keeps the old name until the
  // list folds.
  EXPECT_EQ(label("voicebuttonlabel"), "English");

  // The two waits bracket the fold: 34 ms leaves the list open, 34 + 100 = 134 ms is past the 100
  // ms delay.
  harness->wait(34);  // under 100 ms since the tap
  EXPECT_TRUE(popup->voiceList()->isVisible());
  harness->wait(100);
  EXPECT_FALSE(popup->voiceList()->isVisible());
  EXPECT_EQ(label("voicebuttonlabel"), "Deutsch");
  EXPECT_EQ(fabula::gConfig->getTextLanguage(), "en");
  EXPECT_EQ(label("textbuttonlabel"), "English");
  // One click for the button that opened the list and one for the row.
  EXPECT_EQ(plays("tap"), 2);
}

TEST_F(ReadBookPopupTest, TheBackdropFoldsAnOpenTextListButNotTheVoiceList) {
  openPopup();
  tapPart("voicebutton");  // first: the open text list would cover this button
  tapPart("textbutton");
  ASSERT_TRUE(popup->textList()->isVisible());
  ASSERT_TRUE(popup->voiceList()->isVisible());
  harness->tap(700, 1200);  // beside the panel and the figure
  EXPECT_FALSE(popup->textList()->isVisible());
  EXPECT_TRUE(popup->voiceList()->isVisible());
  // The popup is modal: the tap folds the list but neither reaches the scene below nor closes the
  // popup.
  EXPECT_EQ(below()->taps, 0);
  EXPECT_EQ(overlay(), "readbookpopup");
  tapPart("voicebutton");  // its button folds it
  EXPECT_FALSE(popup->voiceList()->isVisible());
}

TEST_F(ReadBookPopupTest, ReadItToMeSavesItsModeAndStartsTheTaleOnceThePanelHasLeft) {
  // Starts from another mode, so "readit" below can only come from the tap.
  fabula::gConfig->setTaleMode("autoplay");
  openPopup();
  tapPart("readittome");
  EXPECT_EQ(fabula::gConfig->getTaleMode(), "readit");
  harness->wait(400);  // the panel is still leaving
  EXPECT_EQ(sink->count("start_reading"), 0);
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 0);
  // Nothing may start by 400 ms and exactly one start must have happened by 500 ms, which pins the
  // start to the end of the panel's exit.
  harness->wait(100);
  ASSERT_EQ(sink->count("start_reading"), 1);
  EXPECT_EQ(sink->last("start_reading")->params.at("tale_mode"), "readit");
  // pCurrentScene counts from one: 0 means no scene yet, and 1 goes with pScenes.front().
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 1);
  EXPECT_EQ(fabula::gBookManager->pSceneId, fabula::gBookManager->pScenes.front().id);
  ASSERT_TRUE(runUntil([&] { return current() == "loading" && settled(); }));
  EXPECT_EQ(overlay(), "");
}

TEST_F(ReadBookPopupTest, ASecondModeWhileLeavingSavesItsModeButStartsNothingMore) {
  openPopup();
  tapPart("readbymyself");
  harness->wait(100);
  tapPart("autoplay");  // still within reach while the panel starts to rise
  EXPECT_EQ(fabula::gConfig->getTaleMode(), "autoplay");
  ASSERT_TRUE(runUntil([&] { return current() == "loading" && settled(); }));
  // Gives a second, delayed start time to show itself before the count is checked.
  harness->wait(1000);
  EXPECT_EQ(sink->count("start_reading"), 1);
  // The first tap triggers the start, but the mode reported is the one saved last, so it must be
  // read when the tale starts and not when the button is tapped.
  EXPECT_EQ(sink->last("start_reading")->params.at("tale_mode"), "autoplay");
  EXPECT_EQ(plays("tap"), 2);
}

TEST_F(ReadBookPopupTest, ClosingKeepsBothLanguagesAndTheNextOpeningShowsThemChosen) {
  fabula::gConfig->setTextLanguage("es");
  fabula::gConfig->setVoiceLanguage("es");
  openPopup();
  tapPart("textbutton");
  tapOn(row(popup->textList(), "it"));
  // Outlasts the 100 ms before the list folds; while still open, the text list would cover the
  // voice button tapped next.
  harness->wait(150);
  tapPart("voicebutton");
  tapOn(row(popup->voiceList(), "fr"));
  harness->wait(150);
  tapPart("closebutton");
  ASSERT_TRUE(runUntil([&] { return overlay().empty() && settled(); }));
  EXPECT_EQ(current(), "below");
  EXPECT_EQ(sink->count("start_reading"), 0);
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 0);

  openPopup();
  // The second opening must not carry over the hiding state left by the first closing.
  EXPECT_FALSE(popup->isHiding());
  EXPECT_TRUE(row(popup->textList(), "it")->isSelected());
  EXPECT_FALSE(row(popup->textList(), "es")->isSelected());
  EXPECT_TRUE(row(popup->voiceList(), "fr")->isSelected());
  EXPECT_EQ(label("textbuttonlabel"), "Italiano");
  EXPECT_EQ(label("voicebuttonlabel"), "Français");
}

}  // namespace
