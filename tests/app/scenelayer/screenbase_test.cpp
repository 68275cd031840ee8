// The screen pattern: interface language, description file into the view or a popup group,
// tap handlers that click first, and the empty screen when the file is missing or broken.
#include "app/scenes/screenbase.h"

#include <gtest/gtest.h>

#include "app/core/booksystem/config.h"
#include "app/core/booksystem/sceneitems/imageitem.h"
#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "engine/input/input.h"
#include "support.h"

namespace {

const std::string kFixtures = std::string(FABULA_SOURCE_DIR) + "/tests/app/scenelayer/fixtures/";

// The using lines make these ScreenBase members public so tests can call them directly. The view
// is created here because buildFromFile puts the layer into it when no popup group is passed.
class TestScreen : public fabula::ScreenBase {
 public:
  TestScreen() { view = engine::Group::create(); }
  using ScreenBase::buildFromFile;
  using ScreenBase::item;
  using ScreenBase::onTap;
  using ScreenBase::pSceneLayer;
};

class ScreenBaseTest : public scenetest::SceneTest {
 protected:
  // The base set-up comes first because it creates fabula::_, which setLanguage needs. The config
  // says "fr" while the localizer says "en", so a test that finds French text proves the build
  // switched the language.
  void SetUp() override {
    SceneTest::SetUp();
    fabula::gConfig = std::make_shared<fabula::Config>("fr");
    fabula::gConfig->pLanguage = "fr";
    fabula::_->setLanguage("en");
  }
  void TearDown() override {
    fabula::gConfig.reset();
    SceneTest::TearDown();
  }
  TestScreen screen;
};

}  // namespace

TEST_F(ScreenBaseTest, BuildsTheFileIntoTheViewInTheInterfaceLanguage) {
  ASSERT_TRUE(screen.buildFromFile(kFixtures + "screen.xml", "resource/parentalgate/"));
  EXPECT_EQ(fabula::_->pCurrentLanguage, "fr");
  ASSERT_EQ(screen.view->numChildren(), 1u);
  EXPECT_EQ(screen.view->child(0), screen.pSceneLayer->getDisplayGroup());
  EXPECT_EQ(screen.pSceneLayer->pSceneId, "testscreen");
  EXPECT_EQ(screen.pSceneLayer->pId, "main");
  EXPECT_EQ(screen.pSceneLayer->pResourcesPath, "resource/parentalgate/");
  EXPECT_EQ(screen.pSceneLayer->pTriggersManager, nullptr);
  // A static cast checks no type, so the assertion below proves just that the item exists. The
  // type itself rests on what the fixture declares for "title".
  auto title = std::static_pointer_cast<fabula::SimpleTextItem>(screen.item("title"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->pMultiLineText->text(), "Réservé aux adultes");
  auto panel = std::static_pointer_cast<fabula::ImageItem>(screen.item("panel"));
  EXPECT_FALSE(panel->pMainImage->isEmpty());
  // The streamed lines.front() is evaluated only when the expectation fails, so an empty vector is
  // never read.
  EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(ScreenBaseTest, APopupBuildsIntoItsOwnGroup) {
  auto popupGroup = engine::Group::create();
  screen.view->insert(popupGroup);
  ASSERT_TRUE(screen.buildFromFile(kFixtures + "screen.xml", "resource/parentalgate/", popupGroup));
  // The single child is popupGroup itself, inserted above. A second one would mean the layer had
  // gone into the view instead.
  EXPECT_EQ(screen.view->numChildren(), 1u);
  ASSERT_EQ(popupGroup->numChildren(), 1u);
  EXPECT_EQ(popupGroup->child(0), screen.pSceneLayer->getDisplayGroup());
}

TEST_F(ScreenBaseTest, TapHandlersClickFirstAndStopTheTap) {
  ASSERT_TRUE(screen.buildFromFile(kFixtures + "screen.xml", "resource/parentalgate/"));
  fabula::gSoundHandlers["tap"] = mixer->makeSound("tap", 120);
  std::vector<std::string> order;
  // The handler records whether the mixer had been called by the time it ran, which is how the
  // order of click and handler is seen.
  ASSERT_TRUE(screen.onTap(
      "lock", [&] { order.push_back(mixer->calls().empty() ? "handler before tap" : "handler"); }));
  EXPECT_FALSE(screen.onTap("nobody", [] {}));

  const auto& handler = screen.item("lock")->pDisplayGroup->tapHandler();
  ASSERT_TRUE(handler);
  // Calls left over from the set-up would make the handler record "handler" even if no click had
  // come first.
  mixer->clearCalls();
  EXPECT_TRUE(handler(engine::TouchEvent{}));
  EXPECT_EQ(order, (std::vector<std::string>{"handler"}));
  ASSERT_FALSE(mixer->calls().empty());
  EXPECT_NE(mixer->calls().front().find("play"), std::string::npos) << mixer->calls().front();
  EXPECT_NE(mixer->calls().front().find("tap"), std::string::npos) << mixer->calls().front();

  // Without a loaded click the handler still runs and still stops the tap.
  fabula::gSoundHandlers.clear();
  EXPECT_TRUE(handler(engine::TouchEvent{}));
  // Only the count is checked, since calls() still holds the first tap's click and the recorded
  // word would prove nothing.
  EXPECT_EQ(order.size(), 2u);
}

TEST_F(ScreenBaseTest, MissingFileLeavesTheScreenEmpty) {
  EXPECT_FALSE(screen.buildFromFile("resource/nowhere/none.xml", "resource/nowhere/"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("resource/nowhere/none.xml"), std::string::npos) << lines[0];
  EXPECT_EQ(lines.back(), "Error: Scene XML file doesn't exist");
  EXPECT_EQ(screen.view->numChildren(), 0u);
  // The layer object exists even after a failed build, just without items, so onTap can look up an
  // id and return false.
  ASSERT_TRUE(screen.pSceneLayer);
  EXPECT_TRUE(screen.pSceneLayer->pItems.empty());
  EXPECT_FALSE(screen.onTap("lock", [] {}));
}

TEST_F(ScreenBaseTest, MalformedFilePrintsTheReadersMessageWithTheFileAndStaysEmpty) {
  EXPECT_FALSE(screen.buildFromFile(kFixtures + "malformed.xml", "resource/parentalgate/"));
  ASSERT_EQ(lines.size(), 2u);
  // The reader's own message comes first, prefixed with the path, and then the same general error
  // as for a missing file.
  EXPECT_EQ(lines[0], kFixtures + "malformed.xml: XmlParser: trying to close item with layer");
  EXPECT_EQ(lines[1], "Error: Scene XML file doesn't exist");
  EXPECT_EQ(screen.view->numChildren(), 0u);
  EXPECT_TRUE(screen.pSceneLayer->pItems.empty());

  // The console lines accumulate, so they are cleared before a second screen fails. A readable
  // file without a layer gives one line of its own and not the general error.
  lines.clear();
  TestScreen other;
  EXPECT_FALSE(other.buildFromFile(kFixtures + "nolayer.xml", "resource/parentalgate/"));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Error: Scene XML file has no scene layer: " + kFixtures + "nolayer.xml"}));
  EXPECT_EQ(other.view->numChildren(), 0u);
}

TEST_F(ScreenBaseTest, DestroyReleasesTheLayer) {
  ASSERT_TRUE(screen.buildFromFile(kFixtures + "screen.xml", "resource/parentalgate/"));
  // The group is held here so that its removal can still be checked after destroy has let go of
  // the layer.
  auto group = screen.pSceneLayer->getDisplayGroup();
  screen.destroy();
  EXPECT_FALSE(screen.pSceneLayer);
  EXPECT_TRUE(group->isRemoved());
  EXPECT_EQ(screen.view->numChildren(), 0u);
}
