// Every way out of every popup leaves the child somewhere that works: each button and the
// back key, also when the way on cannot be taken (no tale, no such screen), ends with the
// popup gone and the screen below taking touches again, or on the next popup. And the back
// question still lets the child leave when its description cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/core/booksystem/scenelayer.h"
#include "app/scenes/popuppanel.h"
#include "app/scenes/puzzlefinishedpopup.h"
#include "app/util/tablehelper.h"
#include "engine/display/shapes.h"
#include "support.h"

namespace {

using Home = menutest::Below;

struct ExitCase {
  const char* popup;
  const char* control;       // an item id, or "back" for the back key
  const char* overlayAfter;  // the popup that follows, or "" for none
  const char* currentAfter;
};

std::string caseName(const ::testing::TestParamInfo<ExitCase>& info) {
  return std::string(info.param.popup) + "_" + info.param.control;
}

class PopupExitTest : public menutest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    fabula::th = std::make_shared<fabula::TableHelper>();
    scenes().registerScene<Home>("home");
    scenes().registerScene<fabula::PuzzleFinishedPopup>("puzzlefinishedpopup");
    scenes().gotoScene("home");
    harness->frame();
  }
  void TearDown() override {
    scenes().removeAll();
    fabula::th.reset();
    MenuTest::TearDown();
  }
  std::shared_ptr<Home> home() {
    return std::dynamic_pointer_cast<Home>(scenes().getScene("home"));
  }
  bool settled() { return !scenes().isTransitioning() && !scenes().hasPending(); }
};

class PopupExits : public PopupExitTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(PopupExits, EveryWayOutLeavesNoPopupThatNothingCanClose) {
  const ExitCase c = GetParam();
  engine::SceneParams params;
  params.set("puzzleId", std::string("4"));
  params.set("message", std::string("Leave?"));
  // The way on of the alert leads nowhere here: it cannot be taken.
  params.set("handler",
             std::function<void()>([] { engine::runtime().scenes().gotoScene("nowhere"); }));
  scenes().showOverlay(
      c.popup,
      engine::SceneOptions{.effect = "fade", .time = 200, .params = params, .isModal = true});
  harness->wait(1300);
  auto popup = std::dynamic_pointer_cast<fabula::PopupPanel>(scenes().getScene(c.popup));
  ASSERT_TRUE(popup && popup->sceneLayer());
  mixer->clearCalls();

  if (std::string(c.control) == "back") {
    harness->key("back");
  } else {
    auto found = popup->sceneLayer()->getItemById(c.control);
    ASSERT_TRUE(found);
    const engine::Point p = canvasPoint(found->item->pDisplayGroup);
    harness->tap(p.x, p.y);
  }
  EXPECT_TRUE(popup->isHiding());
  EXPECT_EQ(plays("tap"), 1) << "the back key clicks as the close button does";
  popup.reset();

  ASSERT_TRUE(runUntil(
      [&] { return settled() && scenes().getSceneName("overlay") == c.overlayAfter; }, 3000))
      << "overlay: " << scenes().getSceneName("overlay");
  harness->wait(500);
  EXPECT_EQ(scenes().getSceneName("overlay"), c.overlayAfter);
  EXPECT_EQ(scenes().getSceneName("current"), c.currentAfter);
  if (std::string(c.overlayAfter).empty() && std::string(c.currentAfter) == "home") {
    harness->tap(480, 1200);
    EXPECT_EQ(home()->taps, 1) << "the screen below takes touches again";
  }
}

INSTANTIATE_TEST_SUITE_P(AllPopups, PopupExits,
                         ::testing::Values(
                             // The level popup; no piece cutter here, so "play" cannot go on.
                             ExitCase{"chooselevelpopup", "closebutton", "", "home"},
                             ExitCase{"chooselevelpopup", "playbutton", "", "home"},
                             ExitCase{"chooselevelpopup", "back", "", "home"},
                             // The alert: the back key is the cancelling answer.
                             ExitCase{"alertpopup", "closebutton", "", "home"},
                             ExitCase{"alertpopup", "playbutton", "", "home"},
                             ExitCase{"alertpopup", "back", "", "home"},
                             // The puzzle finished popup; no tale here, so the book cannot open.
                             ExitCase{"puzzlefinishedpopup", "closebutton", "", "home"},
                             ExitCase{"puzzlefinishedpopup", "restartbutton", "chooselevelpopup",
                                      "home"},
                             ExitCase{"puzzlefinishedpopup", "bookbutton", "", "home"},
                             ExitCase{"puzzlefinishedpopup", "back", "", "home"},
                             // The read-book popup; no tale here, so no mode can start it.
                             ExitCase{"readbookpopup", "closebutton", "", "home"},
                             ExitCase{"readbookpopup", "autoplay", "", "home"},
                             ExitCase{"readbookpopup", "readittome", "", "home"},
                             ExitCase{"readbookpopup", "readbymyself", "", "home"},
                             ExitCase{"readbookpopup", "back", "", "home"},
                             // The finish-tale popup.
                             ExitCase{"finishtalepopup", "closebutton", "", "home"},
                             ExitCase{"finishtalepopup", "homebutton", "", "choosepuzzle"},
                             ExitCase{"finishtalepopup", "readagainbutton", "", "home"},
                             ExitCase{"finishtalepopup", "back", "", "home"}),
                         caseName);

TEST_F(PopupExitTest, TheBackKeyLeavesAPopupOnceAndThenReachesTheScreenAgain) {
  scenes().showOverlay("chooselevelpopup",
                       engine::SceneOptions{.effect = "fade", .time = 200, .isModal = true});
  harness->wait(1300);
  // A listener that takes every key, added after the popup's own.
  int below = 0;
  engine::runtime().events().addEventListener("key", [&](const engine::Event&) {
    ++below;
    return true;
  });
  harness->key("back");
  harness->key("back");  // while the panel leaves
  EXPECT_EQ(plays("tap"), 1);
  EXPECT_EQ(below, 0) << "the popup kept the key";
  ASSERT_TRUE(runUntil([&] { return settled() && scenes().getSceneName("overlay").empty(); }));
  harness->key("back");
  EXPECT_EQ(below, 1) << "with the popup gone the key reaches the screen's own listener";
}

// The back question without its description file: the answer the child asked for is taken.
struct BrokenAlert {
  const char* name;
  const char* content;  // nullptr: no file at all
  bool wayOnExists;     // false: the answer's screen is not there either
};

class AlertWithoutItsFile : public PopupExitTest,
                            public ::testing::WithParamInterface<BrokenAlert> {};

TEST_P(AlertWithoutItsFile, LeavesInsteadOfStrandingTheChild) {
  const BrokenAlert c = GetParam();
  const std::string resources = documents + "/resources";
  std::filesystem::create_directories(resources + "/resource/common");
  if (c.content) std::ofstream(resources + "/resource/common/alertpopup.xml") << c.content;
  engine::folders().setResourceDir(resources);
  scenes().registerScene("away", [] { return std::make_shared<engine::Scene>(); });

  engine::SceneParams params;
  params.set("message", std::string("Leave?"));
  const std::string target = c.wayOnExists ? "away" : "nowhere";
  params.set("handler", std::function<void()>([target] {
               engine::runtime().scenes().gotoScene(
                   target, engine::SceneOptions{.effect = "fade", .time = 200});
             }));
  scenes().showOverlay(
      "alertpopup",
      engine::SceneOptions{.effect = "fade", .time = 200, .params = params, .isModal = true});
  const std::string after = c.wayOnExists ? "away" : "home";
  ASSERT_TRUE(runUntil(
      [&] {
        return scenes().getSceneName("current") == after &&
               scenes().getSceneName("overlay").empty() && settled();
      },
      2000));
  EXPECT_TRUE(logged("[Alert Popup] - Error: no question to ask; taking the confirming answer"));
}

INSTANTIATE_TEST_SUITE_P(Files, AlertWithoutItsFile,
                         ::testing::Values(BrokenAlert{"Missing", nullptr, true},
                                           BrokenAlert{"Unreadable", "<scene><layer id=\"x\">",
                                                       true},
                                           BrokenAlert{"MissingAndNowhereToGo", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
