// Puzzle k and tale scene k: the board's and the finish popup's book buttons open the tale
// scene at the puzzle's position, and the board can be left by its back question even when
// the question's description file is missing.
#include <filesystem>

#include "app/core/booksystem/bookmanager.h"
#include "app/scenes/alertpopup.h"
#include "support.h"

using boardtest::BoardTest;

namespace {

// Stands in for the loading scene: keeps what it was given.
class Loading : public engine::Scene {
 public:
  // Keeps a copy, so the parameters can be examined after the scene change is over.
  void create(const engine::SceneParams& params) override { received = params; }
  engine::SceneParams received;
};

class BookButtonTest : public BoardTest {
 protected:
  void startWithTale() {
    start();
    // Follows start() because the path is made from the tale id in the global configuration.
    fabula::gBookManager = std::make_shared<fabula::BookManager>();
    fabula::gBookManager->loadFromFile("book.xml", "library/" + fabula::gConfig->pTaleId + "/",
                                       engine::Folder::Resource);
    ASSERT_GE(fabula::gBookManager->pScenes.size(), 4u);
    engine::runtime().scenes().registerScene<Loading>("loading");
  }
  void TearDown() override {
    // The book manager is global: dropping it here is what leaves the next test without a tale
    // unless it loads one.
    fabula::gBookManager.reset();
    BoardTest::TearDown();
  }
  void tapOn(const engine::ObjectPtr& o) {
    // An object's position is in its parent's coordinates, while the harness taps in canvas
    // coordinates counted from the canvas corner. With the object at content x 100 and the corner
    // at content x -20, the tap goes to 120.
    const engine::Point c = o->parent()->localToContent(o->x(), o->y());
    const engine::Point zero = engine::displayConfig().canvasToContent(0, 0);
    harness->tap(c.x - zero.x, c.y - zero.y);
  }
  bool untilScene(const std::string& name) {
    auto& scenes = engine::runtime().scenes();
    // Gives up after 120 frames. The name alone is not enough: a running transition or a pending
    // change must be over too, so that the checks that follow see a settled scene.
    for (int i = 0; i < 120; ++i) {
      if (scenes.getSceneName("current") == name && !scenes.isTransitioning() &&
          !scenes.hasPending())
        return true;
      harness->frame();
    }
    return false;
  }
  // Scenes count from 1 and the vector from 0, so scene 4 is pScenes[3].
  void expectTaleScene(int k) {
    EXPECT_EQ(fabula::gBookManager->pCurrentScene, k);
    EXPECT_EQ(fabula::gBookManager->pSceneId, fabula::gBookManager->pScenes[k - 1].id);
    auto loading =
        std::dynamic_pointer_cast<Loading>(engine::runtime().scenes().getScene("loading"));
    ASSERT_TRUE(loading);
    // A missing parameter becomes null and fails the comparison; otherwise it must be the same XML
    // node, not an equal one.
    EXPECT_EQ(loading->received.get<fabula::XmlNodePtr>("sceneXML").value_or(nullptr),
              fabula::gBookManager->pScenes[k - 1].XML);
    EXPECT_EQ(engine::runtime().scenes().getSceneName("overlay"), "");
  }
};

TEST_F(BookButtonTest, TheBoardsBookOpensTheTaleSceneOfThePuzzle) {
  startWithTale();
  auto* b = openBoard(4, 2, 2);
  ASSERT_NE(b, nullptr);
  tapOn(b->screenItem("bookbutton")->pDisplayGroup);
  ASSERT_TRUE(untilScene("loading"));
  expectTaleScene(4);
  EXPECT_EQ(soundCount("tap"), 1);
}

TEST_F(BookButtonTest, TheFinishPopupsBookOpensTheTaleSceneOfThePuzzle) {
  startWithTale();
  ASSERT_NE(openBoard(6, 2, 2), nullptr);
  engine::SceneOptions o;
  // The puzzle id is passed as a string, unlike the number given to openBoard().
  o.params.set("puzzleId", std::string("6"));
  o.isModal = true;
  engine::runtime().scenes().showOverlay("puzzlefinishedpopup", o);
  harness->wait(1300);
  auto* popup = finishPopup();
  ASSERT_NE(popup, nullptr);
  tapOn(popup->sceneLayer()->getItemById("bookbutton")->item->pDisplayGroup);
  ASSERT_TRUE(untilScene("loading"));
  expectTaleScene(6);
}

TEST_F(BookButtonTest, WithoutATaleTheBoardsBookSaysSoAndTheBoardStays) {
  // Only start(), so there is no book manager in this test.
  start();
  auto* b = openBoard(4, 2, 2);
  ASSERT_NE(b, nullptr);
  tapOn(b->screenItem("bookbutton")->pDisplayGroup);
  // Leaves time for a scene change to happen, if the tap wrongly caused one.
  harness->wait(500);
  EXPECT_TRUE(loggedContaining("[Puzzle] - Error: no tale scene for puzzle 4"));
  EXPECT_EQ(engine::runtime().scenes().getSceneName("current"), "puzzle");
}

// The shipped assets, linked file by file, without the alert popup's description.
std::string assetsWithoutAlert() {
  namespace fs = std::filesystem;
  // The folders on the way to the left-out file are real and everything beside them is a link, so
  // one file can be missing while the shipped assets stay untouched. The process id keeps parallel
  // runs apart, and remove_all() deletes links without following them.
  const fs::path from = fs::path(FABULA_SOURCE_DIR) / "assets";
  const fs::path to = boardtest::outDir("noalert-" + std::to_string(::getpid()));
  fs::remove_all(to);
  fs::create_directories(to / "resource" / "common");
  for (const auto& e : fs::directory_iterator(from))
    if (e.path().filename() != "resource") fs::create_symlink(e.path(), to / e.path().filename());
  for (const auto& e : fs::directory_iterator(from / "resource"))
    if (e.path().filename() != "common")
      fs::create_symlink(e.path(), to / "resource" / e.path().filename());
  for (const auto& e : fs::directory_iterator(from / "resource" / "common"))
    if (e.path().filename() != "alertpopup.xml")
      fs::create_symlink(e.path(), to / "resource" / "common" / e.path().filename());
  return to.string();
}

// The parameter is true for the back key and false for the button on the board.
class LeavingWithoutTheQuestion : public BookButtonTest,
                                  public ::testing::WithParamInterface<bool> {};

TEST_P(LeavingWithoutTheQuestion, BackStillLeadsToTheChoiceScreen) {
  const bool byKey = GetParam();
  resources = assetsWithoutAlert();
  start();
  // The real popup is registered, so it is the missing description that keeps the question from
  // appearing.
  engine::runtime().scenes().registerScene<fabula::AlertPopup>("alertpopup");
  auto* b = openBoard(4, 2, 2);
  ASSERT_NE(b, nullptr);
  if (byKey)
    harness->key("back");
  else
    tapOn(b->screenItem("backbutton")->pDisplayGroup);
  ASSERT_TRUE(untilScene("choosepuzzle"));
  EXPECT_EQ(engine::runtime().scenes().getSceneName("overlay"), "");
  // Shows that the question was tried and its file not found, not that the board skipped asking.
  EXPECT_TRUE(loggedContaining("Error: Scene XML file doesn't exist"));
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingWithoutTheQuestion, ::testing::Values(true, false),
                         [](const auto& info) {
                           // Test names allow only letters, digits and underscores, and each must
                           // be unique within the suite.
                           return std::string(info.param ? "BackKey" : "BackButton");
                         });

}  // namespace
