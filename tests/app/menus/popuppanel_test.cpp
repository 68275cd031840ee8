// The popup panel: where panel and figure come to rest on several screen shapes, the timing
// of the entrance, the single exit, the sideways variant, the touch-swallowing backdrop, and a
// panel whose description file is missing.
#include "app/scenes/popuppanel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/core/booksystem/sceneitems/animationitem.h"
#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "app/core/booksystem/scenelayer.h"
#include "app/scenes/alertpopup.h"
#include "engine/display/shapes.h"
#include "support.h"

namespace {

// An absolute path into the source tree, so these descriptions are found whichever resource folder
// the device uses.
const std::string kFixtures = std::string(FABULA_SOURCE_DIR) + "/tests/app/menus/fixtures/";

// The using declaration makes the backdrop public, so a test can check its size and alpha.
class TestPanel : public fabula::PopupPanel {
 public:
  explicit TestPanel(std::string file = kFixtures + "panel.xml")
      : PopupPanel(fabula::PopupPanelOptions{.descriptionFile = std::move(file)}) {}
  using PopupPanel::pBackdrop;
};

// A full-screen scene below the popups that counts the taps reaching it.
using Home = menutest::Below;

class PopupPanelTest : public menutest::MenuTest {
 protected:
  // Starts the device anew, puts the popup over the home scene without any effect, and runs one
  // frame. The assertion at the end only leaves this helper, not the calling test.
  void open(int w, int h, engine::SceneParams params = {},
            std::string file = kFixtures + "panel.xml") {
    start(w, h);
    scenes().registerScene<Home>("home");
    // The file name is captured by copy because the manager keeps this factory after open() has
    // returned.
    scenes().registerScene("testpanel", [file] { return std::make_shared<TestPanel>(file); });
    scenes().gotoScene("home");
    harness->frame();
    scenes().showOverlay(
        "testpanel",
        engine::SceneOptions{.effect = "", .time = 0, .params = params, .isModal = true});
    harness->frame();
    panel = std::dynamic_pointer_cast<TestPanel>(scenes().getScene("testpanel"));
    ASSERT_TRUE(panel);
    // Zero point for the entrance timings: taken after the popup's first frame.
    shownAt = now();
  }
  std::shared_ptr<Home> home() {
    return std::dynamic_pointer_cast<Home>(scenes().getScene("home"));
  }
  // A tap on the control where it is now; `above` aims higher on a control that rises.
  void tapItem(const std::string& id, float above = 0) {
    auto found = panel->sceneLayer()->getItemById(id);
    ASSERT_TRUE(found);
    // Read at the moment of the call. On a moving panel the position is good for this instant
    // only, so it must not be kept for a later tap.
    const engine::Point p = canvasPoint(found->item->pDisplayGroup);
    // y grows downwards, so subtracting aims higher.
    harness->tap(p.x, p.y - above);
  }

  std::shared_ptr<TestPanel> panel;
  double shownAt = 0;
};

struct RestCase {
  int pixelWidth, pixelHeight;
  // Resting positions in the coordinates of each object's own parent, not pixels.
  float layerX, layerY, figureX, figureY;
};

class PanelRest : public PopupPanelTest, public ::testing::WithParamInterface<RestCase> {};

TEST_P(PanelRest, LayerAndFigureComeToRestWhereTheCanvasPutsThem) {
  const RestCase c = GetParam();
  open(c.pixelWidth, c.pixelHeight);
  const auto& layer = panel->sceneLayer()->getDisplayGroup();
  // After one frame both still wait out of sight, the panel above the screen and the figure to its
  // left.
  EXPECT_FLOAT_EQ(layer->y(), -1000);
  EXPECT_FLOAT_EQ(panel->figure()->x(), -200);
  EXPECT_FLOAT_EQ(panel->figure()->y(), 200);
  // The drop takes 1000 ms, so everything stands still by now.
  harness->wait(1100);
  EXPECT_FLOAT_EQ(layer->x(), c.layerX);
  // At the canvas's place like the figure, so the two keep their designed relation.
  EXPECT_FLOAT_EQ(layer->y(), c.layerY);
  EXPECT_NEAR(panel->figure()->x(), c.figureX, 1e-3);
  EXPECT_NEAR(panel->figure()->y(), c.figureY, 1e-3);
  // The figure left the layer for the popup group, above the panel.
  EXPECT_EQ(panel->figure()->parent(), panel->popupGroup().get());
  // Later children are drawn over earlier ones, so the last place in the list puts the figure in
  // front.
  EXPECT_EQ(panel->popupGroup()->children().back(), panel->figure());
}

// The 960 x 1332 canvas is centred on the content area, and the layer rests at the canvas origin:
// on the phone (750 - 960) / 2 = -105 and (1334 - 1332) / 2 = 1, on the tablet 0 and (1280 - 1332)
// / 2 = -26. The figure rests at (700, 500) plus that offset, hence 595 and 501 on the phone.
INSTANTIATE_TEST_SUITE_P(
    Devices, PanelRest,
    ::testing::Values(RestCase{1536, 2048, 0, -26, 700, 474},       // 960 x 1280 tablet
                      RestCase{750, 1334, -105, 1, 595, 501},       // 750 x 1334 phone
                      RestCase{1125, 2436, -105, 146, 595, 646}));  // 750 x 1624

// The drop runs from 0 to 1000 ms and the slide from 200 to 700 ms. The samples at 150, 300, 700
// and 1000 ms fall before the slide, within it, at its end and at the end of the drop.
TEST_F(PopupPanelTest, TheFigureSlidesInAfterThePanelStartsAndArrivesBeforeItSettles) {
  open(750, 1334);
  const auto& layer = panel->sceneLayer()->getDisplayGroup();
  harness->wait(150);
  EXPECT_FLOAT_EQ(panel->figure()->x(), -200) << "the slide waits 200 ms";
  EXPECT_GT(layer->y(), -1000) << "the panel starts dropping at once";
  harness->wait(150);
  EXPECT_GT(panel->figure()->x(), -200);
  EXPECT_LT(panel->figure()->x(), 595);
  // Waits for a time counted from shownAt instead of adding another fixed wait, so the steps
  // before it cannot shift the sample.
  runUntil([&] { return now() >= shownAt + 700; });
  EXPECT_FLOAT_EQ(panel->figure()->x(), 595) << "the slide ends 300 ms before the drop";
  // Only a difference is asked for; whether the panel is above or below its resting place at this
  // point is left open.
  EXPECT_NE(layer->y(), panel->layerRestY());
  runUntil([&] { return now() >= shownAt + 1000; });
  EXPECT_FLOAT_EQ(layer->y(), panel->layerRestY());
}

TEST_F(PopupPanelTest, SidewaysThePopupGroupIsTurnedAndPlacedForTheDevice) {
  // The orientation travels in the scene parameters, so it has to be set before open() shows the
  // popup.
  engine::SceneParams params;
  params.set("orientation", "horizontal");
  open(750, 1334, params);
  EXPECT_EQ(panel->orientation(), "horizontal");
  EXPECT_FLOAT_EQ(panel->popupGroup()->rotation(), 90);
  // With the turn of 90, a point (x, y) of the group appears at (1045 - y, 201 + x), which is why
  // the origin may lie to the right of a screen 750 wide.
  EXPECT_FLOAT_EQ(panel->popupGroup()->x(), 1045);
  EXPECT_FLOAT_EQ(panel->popupGroup()->y(), 201);
}

TEST_F(PopupPanelTest, TwoQuickTapsOnCloseRunOneExitAndOneFade) {
  open(750, 1334);
  harness->wait(1100);
  const double first = now();
  tapItem("closebutton");
  EXPECT_TRUE(panel->isHiding());
  harness->wait(130);
  tapItem("closebutton", 30);  // while the panel rises
  // One exit of 500 ms from the first tap, then the 300 ms fade: a second exit would end later.
  EXPECT_TRUE(runUntil([&] { return scenes().getSceneName("overlay").empty(); }, 1500));
  // The bound is 900 ms after the first tap. An exit restarted by the second tap, at least 130 ms
  // later, could not finish before 930 ms.
  EXPECT_LE(now(), first + 500 + 300 + 100);
  // Two sounds show that the second tap did hit the button, so it was the running exit that
  // ignored it and not a miss.
  EXPECT_EQ(plays("tap"), 2);
  EXPECT_EQ(scenes().getSceneName("current"), "home");
  EXPECT_EQ(home()->taps, 0) << "the taps stayed on the popup";
}

TEST_F(PopupPanelTest, TheExitRisesBothOutOfSightAndRunsItsActionOnce) {
  open(750, 1334);
  harness->wait(1100);
  int done = 0;
  // The exit moves the figure by -1000 from where it stands, while the layer goes to -1000 itself,
  // so the figure's resting height has to be noted first.
  const float figureY = panel->figure()->y();
  EXPECT_TRUE(panel->hide([&] { ++done; }));
  // A call during a running exit returns false and its action is dropped, which keeps the count at
  // 1.
  EXPECT_FALSE(panel->hide([&] { ++done; }));
  harness->wait(550);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(panel->sceneLayer()->getDisplayGroup()->y(), -1000);
  EXPECT_FLOAT_EQ(panel->figure()->y(), figureY - 1000);
}

TEST_F(PopupPanelTest, AnExitDuringTheEntranceTakesOverFromIt) {
  open(750, 1334);
  // At 300 ms both the drop and the slide are under way, so the exit has two running movements to
  // replace.
  harness->wait(300);
  int done = 0;
  panel->hide([&] { ++done; });
  harness->wait(550);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(panel->sceneLayer()->getDisplayGroup()->y(), -1000);
  // So far 850 ms have passed and the drop would have had 150 ms left; this wait reaches well
  // beyond its end.
  harness->wait(600);  // the entrance's tweens would have pulled it back down by now
  EXPECT_FLOAT_EQ(panel->sceneLayer()->getDisplayGroup()->y(), -1000);
}

TEST_F(PopupPanelTest, TheManagersHideRunsTheExitOnlyWhenNoneBegan) {
  open(750, 1334);
  harness->wait(1100);
  // Closing through the manager instead of a control must still start the panel's own exit, which
  // the next frame shows.
  scenes().hideOverlay("fade", 300);
  harness->frame();
  EXPECT_TRUE(panel->isHiding());
  // The 500 ms exit and the 300 ms fade add up to 800 ms, inside the limit.
  EXPECT_TRUE(runUntil([&] { return scenes().getSceneName("overlay").empty(); }, 1000));
}

TEST_F(PopupPanelTest, TheBackdropSwallowsEveryTouch) {
  open(750, 1334);
  harness->wait(1100);
  harness->tap(60, 1250);  // on the backdrop, away from the panel
  harness->drag(60, 1250, 300, 1200, 200);
  EXPECT_EQ(home()->taps, 0);
  // With a description loaded, touching the backdrop does not close the popup; only a panel
  // without one closes that way.
  EXPECT_EQ(scenes().getSceneName("overlay"), "testpanel");
  const auto& backdrop = panel->pBackdrop;
  EXPECT_FLOAT_EQ(backdrop->alpha(), 0.8f);
  EXPECT_FLOAT_EQ(backdrop->width(), engine::displayConfig().actualContentWidth);
  EXPECT_FLOAT_EQ(backdrop->height(), engine::displayConfig().actualContentHeight);
}

TEST_F(PopupPanelTest, AMissingDescriptionPrintsTheLineAndTheBackdropLetsTheChildOut) {
  open(750, 1334, {}, kFixtures + "nosuchpanel.xml");
  // logged() compares whole lines, so any change to the printed text breaks this check.
  EXPECT_TRUE(logged("Error: Scene XML file doesn't exist"));
  EXPECT_EQ(panel->sceneLayer(), nullptr);
  harness->wait(500);
  harness->tap(480, 666);
  // The tap that closes the popup must not also count for the scene below. The same tap repeated
  // after the overlay has gone does count.
  EXPECT_EQ(home()->taps, 0);
  EXPECT_TRUE(runUntil([&] { return scenes().getSceneName("overlay").empty(); }, 1000));
  harness->tap(480, 666);
  EXPECT_EQ(home()->taps, 1) << "the screen below works again";
}

// An animated figure cheers once it has arrived and goes back to idling when the exit begins.
TEST_F(PopupPanelTest, AnAnimatedFigureCheersOnArrivalAndIdlesOnTheWayOut) {
  // Started by hand instead of through open(), because this panel needs its own figure id and the
  // animated option.
  start(750, 1334);
  scenes().registerScene<Home>("home");
  scenes().registerScene("animated", [] {
    return std::make_shared<fabula::PopupPanel>(
        fabula::PopupPanelOptions{.descriptionFile = kFixtures + "animatedpanel.xml",
                                  .figureId = "dragonanimation",
                                  .animatedFigure = true});
  });
  scenes().gotoScene("home");
  harness->frame();
  scenes().showOverlay("animated", engine::SceneOptions{.time = 0});
  harness->frame();
  auto panel = std::dynamic_pointer_cast<fabula::PopupPanel>(scenes().getScene("animated"));
  ASSERT_TRUE(panel && panel->sceneLayer());
  auto figure = std::dynamic_pointer_cast<fabula::AnimationItem>(
      panel->sceneLayer()->getItemById("dragonanimation")->item);
  ASSERT_TRUE(figure && figure->pMainSprite);
  EXPECT_EQ(figure->pMainSprite->sequence(), "idle");
  // The slide ends at 700 ms, so 650 ms is just before the arrival and the further 100 ms just
  // after it.
  harness->wait(650);
  EXPECT_EQ(figure->pMainSprite->sequence(), "idle") << "still sliding";
  harness->wait(100);
  EXPECT_EQ(figure->pMainSprite->sequence(), "okdelayed");
  // An empty action is accepted, and the figure changes back within the call itself, before
  // another frame runs.
  panel->hide(std::function<void()>{});
  EXPECT_EQ(figure->pMainSprite->sequence(), "idle");
}

// The alert popup: message, confirm with the caller's handler after the exit, once.
TEST_F(PopupPanelTest, AlertConfirmRunsTheHandlerOnceAfterTheExit) {
  start(750, 1334);
  scenes().registerScene<Home>("home");
  scenes().gotoScene("home");
  harness->frame();
  int handled = 0;
  double handledAt = 0;
  engine::SceneParams params;
  params.set("message", "Are you sure?");
  // The handler captures locals by reference, which holds because the exit that calls it finishes
  // inside this test.
  params.set("handler", [&] {
    ++handled;
    handledAt = now();
  });
  scenes().showOverlay(
      "alertpopup",
      engine::SceneOptions{.effect = "fade", .time = 200, .params = params, .isModal = true});
  // Long enough even if the 1000 ms entrance only begins after the 200 ms fade.
  harness->wait(1300);
  auto alert = std::dynamic_pointer_cast<fabula::AlertPopup>(scenes().getScene("alertpopup"));
  ASSERT_TRUE(alert);
  auto message = alert->sceneLayer()->getItemById("message");
  ASSERT_TRUE(message);
  EXPECT_EQ(std::static_pointer_cast<fabula::SimpleTextItem>(message->item)->pMultiLineText->text(),
            "Are you sure?");
  auto button = alert->sceneLayer()->getItemById("playbutton")->item->pDisplayGroup;
  const engine::Point p = canvasPoint(button);
  harness->tap(p.x, p.y);
  const double tapped = now();
  harness->wait(100);
  // The button has been rising for 100 ms, so its position is read again; the old point would no
  // longer be its centre.
  const engine::Point q = canvasPoint(button);  // the rising button, a little above its centre
  harness->tap(q.x, q.y - 30);
  harness->wait(600);
  EXPECT_EQ(handled, 1);
  // The exit lasts 500 ms. Asking for at least 400 proves that the handler waits for it instead of
  // running on the tap, with some room for frame steps.
  EXPECT_GE(handledAt, tapped + 400);
  // Both presses were heard by the button, yet the handler ran only once.
  EXPECT_EQ(plays("tap"), 2);
}

}  // namespace
