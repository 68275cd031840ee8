// The tale scene view: the swipe rule, the tilt offsets, page movements and their events,
// what showing fires and in which order, the button bar, and leaving the scene.
#include "app/core/booksystem/scenes/bookscene.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/core/booksystem/pagesmanager.h"
#include "app/core/booksystem/scenelayer.h"
#include "app/scenes/chooselevelpopup.h"
#include "support.h"

using fabula::BookScene;
using taletest::TaleTest;

namespace {

// Covers the tale's scene view on two levels. The swipe and tilt rules are plain functions, tested
// with numbers alone; the View tests build a small book, open a scene through the book manager and
// drive it by drags, taps, keys or direct calls. SetUp registers short sounds named after the
// events, so the order in which the mixer plays them shows the order in which the view fired its
// actions. A test calls loadBook before open, and open waits until the tale view is there.
TEST(SwipeRule, TheAverageOfTheLastMovementsDecides) {
  // The velocity is the average movement times -20, raised to at least 1400 in size; an average of
  // 10 or less in size gives none. So -100 becomes 2000, while 10.5 becomes -210 and then -1400.
  struct Case {
    std::deque<double> history;
    std::optional<double> velocity;
  } cases[] = {
      {{}, std::nullopt},              // released before any frame
      {{10, 10, 10}, std::nullopt},    // exactly 10 changes nothing
      {{-10, -10}, std::nullopt},      //
      {{10.5}, -1400},                 // 210 raised to 1400, backwards
      {{-11, -11}, 1400},              // -220 raised in size, forwards
      {{-100}, 2000},                  //
      {{-30, 0, 0, 0}, std::nullopt},  // -7.5 on average
  };
  for (const auto& c : cases) {
    auto v = fabula::swipeVelocity(c.history);
    ASSERT_EQ(v.has_value(), c.velocity.has_value()) << c.history.size();
    if (v) {
      EXPECT_DOUBLE_EQ(*v, *c.velocity);
    }
  }
}

TEST(TiltRule, OffsetsAreLimitedToHalfThePadding) {
  // The third argument drives x: 0.1 of 100 gives 10, and 0.9 would give 90 but is held at half,
  // 50.
  EXPECT_DOUBLE_EQ(fabula::tiltOffsets(100, 0, 0.1).x, 10);
  EXPECT_DOUBLE_EQ(fabula::tiltOffsets(100, 0, 0.9).x, 50);
  // The second argument drives y, on 70 % of the padding: 0.3 x 70 = 21, while -0.6 would give -42
  // but is held at -35, half of 70.
  EXPECT_NEAR(fabula::tiltOffsets(100, 0.3, 0).y, 21, 1e-9);
  EXPECT_DOUBLE_EQ(fabula::tiltOffsets(100, -0.6, 0).y, -35);
}

class View : public TaleTest {
 protected:
  void SetUp() override {
    TaleTest::SetUp();
    // An empty scene will do, as the tests only ask whether the overlay opened.
    scenes().registerScene("finishtalepopup", [] { return std::make_shared<engine::Scene>(); });
    for (const char* s : {"s_scene", "s_page1", "s_page2", "s_leave1", "s_load", "s_tap"})
      fabula::gSoundManager->pHandlers->emplace(s, mixer->makeSound(s, 100));
  }
  // Looks the scene up anew at each call, because a move through the tale builds a new view. Null
  // if there is none or it has another type.
  std::shared_ptr<BookScene> view() {
    return std::dynamic_pointer_cast<BookScene>(scenes().getScene("bookscene"));
  }
  // A failed ASSERT in here returns from this helper only; the test that called it goes on.
  void open(const std::string& id) {
    fabula::gBookManager->gotoScene(id);
    ASSERT_TRUE(untilTaleView());
  }
  // Names of the test's sounds in the order they started.
  std::vector<std::string> started() const {
    // The spaces around the name rule out partial matches, and a sound started twice is listed
    // twice.
    std::vector<std::string> out;
    for (const auto& c : mixer->calls())
      for (const char* s : {"s_scene", "s_page1", "s_page2", "s_leave1", "s_load", "s_tap"})
        if (c.find(" play ") != std::string::npos &&
            c.find(std::string(" ") + s + " ") != std::string::npos)
          out.push_back(s);
    return out;
  }
  // Searches the last layer, which is the button bar. Gives null for an unknown id.
  engine::ObjectPtr button(const char* id) {
    auto found = view()->layers().back()->getItemById(id);
    return found ? found->item->pDisplayGroup : nullptr;
  }
};

TEST_F(View, ShowingFiresSceneThenPageThenEveryLayersOnLoadAfterTheTriggersAreOn) {
  // onLoad actions only exist after the sounds were preloaded; the test preloads them itself.
  loadBook(scene("s1", image("pic", "actions=\"onLoad:(playFX,[a],[s_load|0])\""),
                 "actions=\"enterScene:(playFX,[a],[s_scene|0])\"",
                 "<page id=\"p1\" bound1=\"0\" bound2=\"960\" "
                 "actions=\"enterPage:(playFX,[a],[s_page1|0])\"/>"));
  open("s1");
  // Comparing the whole list also catches an event that fires twice.
  EXPECT_EQ(started(), (std::vector<std::string>{"s_scene", "s_page1", "s_load"}));
}

TEST_F(View, APageChangeMovesWithConstantDecelerationToTheNextPage) {
  loadBook(scene("s1", image("pic"), "",
                 "<page id=\"p1\" bound1=\"0\" bound2=\"960\" "
                 "actions=\"leavePage:(playFX,[a],[s_leave1|0])\"/>"
                 "<page id=\"p2\" bound1=\"960\" bound2=\"1920\" "
                 "actions=\"enterPage:(playFX,[a],[s_page2|0])\"/>"));
  open("s1");
  auto v = view();
  const float layerX = v->layers()[1]->getDisplayGroup()->x();
  // Forgets the sounds of opening the scene, so that only those of the page change are listed.
  mixer->clearCalls();
  const double start = now();
  v->changePage(1400, true);
  // Both events fire as the change begins, the left page first, before a single frame has moved
  // the picture.
  EXPECT_EQ(started(), (std::vector<std::string>{"s_leave1", "s_page2"}));
  // The deceleration that brings 1400 to rest after one page of 960: v² / (2 x 960) = 1400² /
  // 1920, about 1020.8, against the direction of travel.
  EXPECT_NEAR(v->acceleration(), -1400.0 * 1400 / 1920, 1e-9);
  // Swiping is off while the page moves, so a second change cannot start on top of the first.
  EXPECT_FALSE(v->swipeAttached());
  ASSERT_TRUE(runUntil([&] { return v->acceleration() == 0; }));
  // x reaches 960 at 2 × 960 / 1400 = 1.371 s; the end is found on the frame after it turns.
  EXPECT_GE(now() - start, 1371);
  EXPECT_LE(now() - start, 1371 + 2 * 1000.0 / 30);
  // The end is found only after the turning point, so an exact 960 means that the view sets the
  // page's edge itself instead of keeping the last step's value.
  EXPECT_DOUBLE_EQ(v->scroll(), 960);
  EXPECT_EQ(v->pages()->pCurrentPage->pId, "p2");
  EXPECT_TRUE(v->swipeAttached());
  // The layer of depth 1 went one page to the left; a further forwards change leaves the scene.
  EXPECT_FLOAT_EQ(v->layers()[1]->getDisplayGroup()->x(), layerX - 960);
}

TEST_F(View, OnePageScenesSwipeToTheNextAndPreviousTaleScene) {
  loadBook(scene("s1", image("pic")) + scene("s2", image("pic")));
  open("s1");
  // With a single page there is no other page to move to, so the swipe changes the tale scene.
  harness->drag(700, 600, 200, 600, 300);  // leftwards: forwards
  ASSERT_TRUE(runUntil([&] { return fabula::gBookManager->pCurrentScene == 2; }));
  ASSERT_TRUE(untilTaleView());
  EXPECT_EQ(fabula::gBookManager->pSceneId, "s2");
  harness->drag(200, 600, 700, 600, 300);  // rightwards: backwards
  ASSERT_TRUE(runUntil([&] { return fabula::gBookManager->pCurrentScene == 1; }));
  ASSERT_TRUE(untilTaleView());
  EXPECT_EQ(fabula::gBookManager->pSceneId, "s1");
}

TEST_F(View, ABackwardsSwipeOnTheFirstSceneLeavesTheViewWorking) {
  loadBook(scene("s1", image("pic", "actions=\"tap:(playFX,[a],[s_tap|0])\"")) + scene("s2"));
  open("s1");
  harness->drag(200, 600, 700, 600, 300);
  harness->wait(500);
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 1);
  // A refused move has to give back both the swipe and the frame step, or the scene would stay on
  // screen without reacting.
  EXPECT_TRUE(view()->swipeAttached());
  EXPECT_TRUE(view()->stepRunning());
  mixer->clearCalls();
  harness->tap(480, 666);
  EXPECT_EQ(started(), (std::vector<std::string>{"s_tap"}));
  harness->drag(700, 600, 200, 600, 300);
  EXPECT_TRUE(runUntil([&] { return fabula::gBookManager->pCurrentScene == 2; }));
}

TEST_F(View, TheButtonBarNavigatesAndThePreviousButtonHidesOnTheFirstScene) {
  std::string all;
  for (int k = 1; k <= 5; ++k) all += scene("s" + std::to_string(k), image("pic"));
  loadBook(all);
  open("s1");
  ASSERT_TRUE(button("previousbutton"));
  EXPECT_FALSE(button("previousbutton")->isVisible());
  open("s5");
  EXPECT_TRUE(button("previousbutton")->isVisible());

  mixer->clearCalls();
  view()->makePuzzle();
  ASSERT_TRUE(runUntil([&] { return overlay() == "chooselevelpopup"; }));
  auto popup =
      std::dynamic_pointer_cast<fabula::ChooseLevelPopup>(scenes().getScene("chooselevelpopup"));
  ASSERT_TRUE(popup);
  // The puzzle follows the open scene, here the fifth.
  EXPECT_EQ(popup->puzzleId(), "5");
  scenes().hideOverlay();
  // Waits until the popup is gone and no transition runs, so that the tap below reaches the button
  // bar.
  ASSERT_TRUE(runUntil([&] { return overlay().empty() && !scenes().isTransitioning(); }));

  // The next button by a real tap, with its click.
  const engine::Rect b = button("nextbutton")->contentBounds();
  // The button's bounds are in content coordinates and the tap is in canvas coordinates.
  // Subtracting the content position of the canvas origin converts them, as long as both have the
  // same scale.
  const engine::Point zero = engine::displayConfig().canvasToContent(0, 0);
  harness->tap((b.xMin + b.xMax) / 2 - zero.x, (b.yMin + b.yMax) / 2 - zero.y);
  EXPECT_EQ(plays("tap"), 1);
  // s5 is the last scene, so the next button leads to the end of the tale.
  EXPECT_TRUE(runUntil([&] { return overlay() == "finishtalepopup"; }));
}

TEST_F(View, PaddingTextLayersAndTheBackKey) {
  loadBook(
      "<scene id=\"s1\" type=\"bookscene\" padding=\"100\"><pages><page id=\"p\" bound1=\"0\" "
      "bound2=\"960\"/></pages><layers><layer id=\"pics\">" +
      image("pic") + "</layer><layer id=\"words\" istext=\"1\">" + image("panel") +
      "</layer></layers></scene>");
  // Set before the scene opens, so the layer marked as text is hidden from the start.
  fabula::gConfig->setTextOn(false);
  open("s1");
  auto v = view();
  // Half of the padding of 100 lies beyond the left and the top edge, hence -50 on both axes.
  EXPECT_FLOAT_EQ(v->pDisplayGroup->x(), -50);
  EXPECT_FLOAT_EQ(v->pDisplayGroup->y(), -50);
  ASSERT_EQ(v->layers().size(), 4u);  // background, the two layers, the button bar
  EXPECT_TRUE(v->layers()[1]->getDisplayGroup()->isVisible());
  EXPECT_FALSE(v->layers()[2]->getDisplayGroup()->isVisible());

  harness->key("back");
  EXPECT_TRUE(runUntil([&] { return current() == "choosepuzzle" && !scenes().isTransitioning(); }));
}

}  // namespace
