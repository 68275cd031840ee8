// Push buttons: the pressed look while the finger is on them, release inside against outside,
// disabled buttons, handler order, text-only sizing and the hand-over inside a scroll view.
#include "engine/widget/button.h"

#include "engine/widget/scrollview.h"
#include "widgettest.h"

using namespace engine;
using namespace widgettest;

namespace {
// Drives push buttons with simulated touches and compares the handlers' calls, in order, with a
// list of strings. Buttons from makeButton have two plain colours, so the pressed look can be read
// from a single drawn pixel. Their handlers add to events the phase, an ":out" mark when the
// finger is outside, and the id. Tests that need other handlers or another parent replace the
// handler or build the button themselves.
TexturePtr solid(uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px;
  for (int i = 0; i < 16; ++i) px.insert(px.end(), {r, g, b, 255});
  return Texture::fromPixels(4, 4, px.data());
}

// A 100 × 60 button centred at (200, 200): red normally, blue while pressed.
class ButtonTest : public WidgetTest {
 protected:
  // The options are taken by value and most are overwritten: id, size, both textures and all three
  // handlers. A caller's own values for these are lost.
  PushButtonPtr makeButton(ButtonOptions o = {}) {
    o.id = "play";
    o.width = 100;
    o.height = 60;
    o.defaultTexture = solid(255, 0, 0);
    o.overTexture = solid(0, 0, 255);
    o.onEvent = [this](const ButtonEvent& e) {
      events.push_back(std::string(buttonPhaseName(e.phase)) + (e.inside ? "" : ":out") + ":" +
                       e.id);
      // False means not handled, so the button goes on to onPress or onRelease; each press
      // therefore leaves two entries.
      return false;
    };
    o.onPress = [this](const ButtonEvent&) {
      events.push_back("onPress");
      return true;
    };
    o.onRelease = [this](const ButtonEvent&) {
      events.push_back("onRelease");
      return true;
    };
    auto b = PushButton::create(o);
    b->setPosition(200, 200);
    root->insert(b);
    return b;
  }
  std::vector<std::string> events;
};
}  // namespace

TEST_F(ButtonTest, ShowsPressedWhileTheFingerIsOnItAndReleasesInside) {
  textures().setPixelScale(1);
  auto r = Renderer::createHeadless(400, 400);
  ASSERT_TRUE(r);
  auto b = makeButton();
  r->drawTree(*root);
  EXPECT_TRUE(isRed(at(*r, 200, 200)));

  down(160, 180);  // inside: 150..250 × 170..230
  EXPECT_TRUE(b->isPressed());
  r->drawTree(*root);
  EXPECT_TRUE(isBlue(at(*r, 200, 200)));
  // One pixel inside the corner at (150, 170), to show that the pressed texture fills the whole
  // box; x = 148 is just outside it.
  EXPECT_TRUE(isBlue(at(*r, 151, 171)));
  EXPECT_TRUE(isBlack(at(*r, 148, 200)));

  frames();
  move(300, 180);  // off
  EXPECT_FALSE(b->isPressed());
  r->drawTree(*root);
  EXPECT_TRUE(isRed(at(*r, 200, 200)));

  frames();
  move(240, 225);  // back on
  EXPECT_TRUE(b->isPressed());
  frames();
  up(240, 225);
  EXPECT_FALSE(b->isPressed());
  // Leaving and coming back each report a move, but coming back does not press again: onPress
  // appears once.
  EXPECT_EQ(events, (std::vector<std::string>{"press:play", "onPress", "moved:out:play",
                                              "moved:play", "release:play", "onRelease"}));
}

TEST_F(ButtonTest, LiftedOutsideOrCancelledItCancelsWithoutRelease) {
  auto b = makeButton();
  down(200, 200);
  frames();
  move(200, 400);
  frames();
  // The finger is 170 below the lower edge at 230, so lifting it gives a cancel marked as outside
  // and no onRelease.
  up(200, 400);
  down(200, 200);
  frames();
  // The finger was still on the button, yet the cancel is reported as outside, so a handler cannot
  // take it for a release.
  input().cancelAll();
  EXPECT_FALSE(b->isPressed());
  EXPECT_EQ(events,
            (std::vector<std::string>{"press:play", "onPress", "moved:out:play", "cancel:out:play",
                                      "press:play", "onPress", "cancel:out:play"}));
}

TEST_F(ButtonTest, DisabledItIgnoresTouchesThatReachWhatLiesBelow) {
  auto below = box(0, 0, 400, 400, {0, 0, 0, 1});
  std::vector<std::string> under;
  below->setTouchHandler([&](const TouchEvent& e) {
    under.push_back(touchPhaseName(e.phase));
    return true;
  });
  // Inserted at the front of the list, so it lies under the button made next and receives only
  // what the button lets through.
  root->insert(0, below);
  auto b = makeButton();
  b->setEnabled(false);
  down(200, 200);
  EXPECT_FALSE(b->isPressed());
  frames();
  up(200, 200);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(under, (std::vector<std::string>{"began", "ended"}));

  b->setEnabled(true);
  down(200, 200);
  EXPECT_TRUE(b->isPressed());
  // Unlike cancelAll, this adds no cancel entry: the list checked below ends with onPress.
  b->setEnabled(false);  // under the finger: the press ends, no release
  EXPECT_FALSE(b->isPressed());
  frames();
  up(200, 200);
  EXPECT_EQ(events, (std::vector<std::string>{"press:play", "onPress"}));
}

TEST_F(ButtonTest, AnEventHandlerThatHandlesTheEventSkipsTheSpecificOne) {
  ButtonOptions o;
  auto b = makeButton(o);
  // Replaces the handler from makeButton, whose onPress and onRelease stay in place.
  b->setOnEvent([this](const ButtonEvent& e) {
    events.push_back(buttonPhaseName(e.phase));
    // Only the press counts as handled, so onPress is skipped while the unhandled release still
    // reaches onRelease.
    return e.phase == ButtonPhase::Press;
  });
  down(200, 200);
  frames();
  up(200, 200);
  EXPECT_EQ(events, (std::vector<std::string>{"press", "release", "onRelease"}));
}

TEST_F(ButtonTest, TextOnlyButtonTakesItsLabelsSizeAndItsWholeBoxTouches) {
  ButtonOptions o;
  o.label = "Jugar";
  o.fontSize = 30;
  auto b = PushButton::create(o);
  EXPECT_GT(b->width(), 40);
  EXPECT_GT(b->height(), 25);
  b->setPosition(200, 200);
  root->insert(b);
  // A corner of the box holds no glyph, yet presses the button.
  down(200 - b->width() / 2 + 1, 200 + b->height() / 2 - 1);
  EXPECT_TRUE(b->isPressed());
  up(200, 200);
  b->setLabel("Salir");
  EXPECT_EQ(b->label(), "Salir");
}

TEST_F(ButtonTest, DraggedInsideAScrollViewItLetsTheViewScroll) {
  ScrollViewOptions so;
  so.width = 400;
  so.height = 300;
  auto v = ScrollView::create(so);
  root->insert(v);
  v->setScrollHeight(1000);
  // Built without makeButton, which would put the button into root instead of the scroll view.
  ButtonOptions o;
  o.width = 100;
  o.height = 60;
  o.onEvent = [this](const ButtonEvent& e) {
    events.push_back(buttonPhaseName(e.phase));
    return true;
  };
  auto b = PushButton::create(o);
  b->setPosition(200, 200);
  v->insert(b);
  down(200, 200);
  frames();
  // Five units of travel are too few to scroll, so the button still gets this as a move.
  move(200, 195);  // a little wobble keeps the press
  EXPECT_TRUE(b->isPressed());
  frames();
  // The view takes the touch over here, and the button hears of it as a cancel.
  move(200, 180);  // 20 along the list: scrolling
  EXPECT_FALSE(b->isPressed());
  frames();
  move(200, 120);
  // The content moves from where scrolling began: 120 − 180 = −60, not the −80 of the finger's
  // whole way.
  EXPECT_FLOAT_EQ(v->getContentPosition().y, -60);
  frames();
  up(200, 120);
  // Neither the later drag nor the lift reaches the button, so no release follows the cancel.
  EXPECT_EQ(events, (std::vector<std::string>{"press", "moved", "cancel"}));
}
