// The scroll text inside the real tale view with the shipped tale: the scene's actions start
// it, the real narration sets its pace, autoplay moves on once when the voice ends, and the
// last scene's move to the finish popup stops it.
#include <gtest/gtest.h>

#include <algorithm>

#include "../talescene/support.h"
#include "app/core/booksystem/sceneitems/scrolltextitem.h"
#include "app/core/booksystem/scenelayer.h"
#include "app/core/booksystem/scenes/bookscene.h"

namespace {

class ShippedScrollText : public taletest::TaleTest {
 protected:
  // Opens a shipped scene in a mode, the text in English and the voice in French.
  std::shared_ptr<fabula::ScrollTextItem> open(const std::string& id, const std::string& mode) {
    fabula::gConfig->pTaleMode = mode;
    fabula::gConfig->pTextLanguage = "en";
    fabula::gConfig->pVoiceLanguage = "fr";
    fabula::gBookManager->loadFromFile("book.xml", "library/chispa/", engine::Folder::Resource);
    fabula::gBookManager->gotoScene(id);
    if (!untilTaleView()) return nullptr;
    auto view = std::dynamic_pointer_cast<fabula::BookScene>(scenes().getScene(current()));
    if (!view) return nullptr;
    for (const auto& layer : view->layers())
      if (auto found = layer->getItemById("text1"))
        if (auto text = std::dynamic_pointer_cast<fabula::ScrollTextItem>(found->item)) return text;
    return nullptr;
  }
};

}  // namespace

TEST_F(ShippedScrollText, AutoplayReadsTheFirstSceneWithTheFrenchVoiceAndMovesOnOnce) {
  auto text = open("scene1", "autoplay");
  ASSERT_TRUE(text);
  const auto ms = fabula::gSoundManager->getDuration("scene1.mp3");
  ASSERT_TRUE(ms);
  const auto& m = text->pMovementParameters;
  ASSERT_EQ(m.autoScroll, fabula::ScrollTextItem::AutoScroll::On) << "the scene's actions reset it";
  EXPECT_DOUBLE_EQ(m.duration, *ms);
  EXPECT_EQ(text->pParagraph->text().rfind("High on the mountain", 0), 0u);
  EXPECT_TRUE(std::any_of(mixer->calls().begin(), mixer->calls().end(), [](const std::string& c) {
    return c.find(" play 3 ") != std::string::npos &&
           c.find("/library/chispa/sound/fr/scene1.mp3") != std::string::npos;
  }));
  const double end = m.initialTime + *ms;
  EXPECT_FALSE(harness->shot(std::string(FABULA_TEST_OUT) + "/scene1-at-rest.png").empty());

  ASSERT_TRUE(runUntil([&] { return now() > end - 100; }, *ms + 1000));
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 1);
  EXPECT_LT(text->pScrollView->getContentPosition().y, 20);
  EXPECT_FALSE(harness->shot(std::string(FABULA_TEST_OUT) + "/scene1-near-the-end.png").empty());
  ASSERT_TRUE(runUntil([&] { return fabula::gBookManager->pCurrentScene == 2; }, 1000));
  EXPECT_GT(now(), end);
  runUntil([] { return false; }, 3000);
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 2);
}

TEST_F(ShippedScrollText, AutoplayAfterTheLastSceneOpensTheFinishPopupAndStopsTheText) {
  auto text = open("scene15", "autoplay");
  ASSERT_TRUE(text);
  const double end = text->pMovementParameters.initialTime + text->pMovementParameters.duration;
  ASSERT_TRUE(runUntil([&] { return overlay() == "finishtalepopup"; }, end - now() + 2000));
  EXPECT_GT(now(), end);
  EXPECT_TRUE(text->pMovementParameters.finished);
  EXPECT_EQ(text->pMovementParameters.autoScroll, fabula::ScrollTextItem::AutoScroll::Off);
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 15);
}
