// Scroll views: glides after a flick, bounces at the ends, hand-over from a child, clipping
// on rendered pixels and in hit tests, programmatic scrolls, the scroll bar and locked axes.
#include "engine/widget/scrollview.h"

#include <SDL_image.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/app/harness.h"
#include "engine/display/image.h"
#include "engine/tween/tween.h"
#include "support/noisepicture.h"
#include "widgettest.h"

using namespace engine;
using namespace widgettest;

namespace {
// A 300 × 400 view at (50, 100) holding ten 300 × 100 bands: 1000 units of content.
class ScrollViewTest : public WidgetTest {
 protected:
  ScrollViewPtr makeView(ScrollViewOptions o = {}) {
    o.width = 300;
    o.height = 400;
    o.listener = [this](const ScrollEvent& e) {
      events.push_back(std::string(scrollPhaseName(e.phase)) +
                       (e.limitReached ? ":limit:" + e.direction : ""));
      return true;
    };
    auto v = ScrollView::create(o);
    v->setPosition(50, 100);
    for (int i = 0; i < 10; ++i)
      v->insert(box(0, i * 100.f, 300, 100, {i % 2 ? 1.f : 0.f, 0, 0, 1}));
    root->insert(v);
    return v;
  }
  float y(const ScrollViewPtr& v) const { return v->getContentPosition().y; }
  // Runs frames until the view rests (or a limit passes); returns how many ran.
  int settle(const ScrollViewPtr& v, int limit = 300) {
    int n = 0;
    while (v->isMoving() && n < limit) {
      frames();
      ++n;
    }
    return n;
  }
  std::vector<std::string> events;
};
}  // namespace

TEST_F(ScrollViewTest, FlickGlidesOnSlowingDownAndComesToRest) {
  auto v = makeView();
  drag(200, 450, 200, 350, 3);  // 100 units up in 0.1 s
  const float released = y(v);
  EXPECT_NEAR(released, -100, 0.01);
  ASSERT_TRUE(v->isMoving());
  std::vector<float> ys{released};
  while (v->isMoving() && ys.size() < 200) {
    frames();
    ys.push_back(y(v));
  }
  ASSERT_FALSE(v->isMoving()) << "the glide never ended";
  ASSERT_GT(ys.size(), 6u);
  // Keeps going the way the finger went, each frame less far than the one before.
  for (size_t i = 1; i + 1 < ys.size(); ++i) {
    EXPECT_LT(ys[i], ys[i - 1]) << "frame " << i;
    if (i >= 2) {
      EXPECT_LT(ys[i - 1] - ys[i], ys[i - 2] - ys[i - 1] + 1e-3) << "frame " << i;
    }
  }
  EXPECT_LT(ys.back(), released - 100);
  EXPECT_GE(ys.back(), -600);  // 1000 of content in a 400 window
  const float rest = y(v);
  frames(10);
  EXPECT_EQ(y(v), rest);
  EXPECT_EQ(events.front(), "began");
  EXPECT_EQ(events.back(), "ended");
}

TEST_F(ScrollViewTest, FingerHeldStillBeforeLiftingLeavesNoGlide) {
  auto v = makeView();
  drag(200, 450, 200, 250, 3, false);
  frames(6);  // 0.2 s without moving
  up(200, 250);
  EXPECT_FALSE(v->isMoving());
  frames(5);
  EXPECT_NEAR(y(v), -200, 0.01);
}

TEST_F(ScrollViewTest, PulledPastAnEndItResistsAndReturnsToTheEnd) {
  struct Case {
    const char* name;
    float top, bottom, from, to;  // paddings; finger path (y)
    float end;                    // where the content rests afterwards
  } cases[] = {
      {"past the top", 0, 0, 200, 400, 0},
      {"past the top, padded", 20, 20, 200, 400, 20},
      {"past the bottom, padded", 20, 30, 450, 200, 400 - 1000 - 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollViewOptions o;
    o.topPadding = c.top;
    o.bottomPadding = c.bottom;
    auto v = makeView(o);
    if (c.from > c.to) v->scrollToPosition({.y = -590});  // start near the bottom end
    const float before = y(v);
    drag(200, c.from, 200, c.to, 4, false);
    const float pulled = y(v) - before, finger = c.to - c.from;
    // Follows the finger, but less far once past the end.
    EXPECT_GT(std::fabs(pulled), 10);
    EXPECT_LT(std::fabs(pulled), std::fabs(finger) - 20);
    EXPECT_EQ(pulled > 0, finger > 0);
    frames(3);
    up(200, c.to);
    const int n = settle(v);
    EXPECT_FALSE(v->isMoving());
    EXPECT_LT(n, 40);  // back within about a second
    EXPECT_EQ(y(v), c.end);
    v->removeSelf();
  }
}

TEST_F(ScrollViewTest, GlideIntoTheEndOvershootsThenSettlesThereOnce) {
  ScrollViewOptions o;
  o.bottomPadding = 20;
  auto v = makeView(o);
  v->scrollToPosition({.y = -300});
  drag(200, 450, 200, 300, 2);  // fast: 150 units in 66 ms
  float lowest = y(v);
  while (v->isMoving()) {
    frames();
    lowest = std::min(lowest, y(v));
    ASSERT_LT(now(), 5000);
  }
  const float end = 400 - 1000 - 20;
  EXPECT_LT(lowest, end - 5);
  EXPECT_EQ(y(v), end);
  int limits = 0;
  for (auto& e : events) limits += e == "moved:limit:up";
  EXPECT_EQ(limits, 1);
}

TEST_F(ScrollViewTest, ChildHandsItsTouchToTheView) {
  auto v = makeView();
  auto piece = box(20, 20, 80, 80, {0, 1, 0, 1});
  std::vector<std::string> got;
  ScrollView* view = v.get();
  piece->setTouchHandler([&got, view, raw = piece.get()](const TouchEvent& e) {
    got.push_back(touchPhaseName(e.phase));
    if (e.phase == TouchPhase::Began) input().setFocus(raw, e.id);
    if (e.phase == TouchPhase::Moved && std::fabs(e.x - e.xStart) > 15) view->takeFocus(e);
    return true;
  });
  v->setHorizontalScrollDisabled(false);
  v->insert(piece);
  v->setScrollWidth(900);

  down(100, 150);  // on the piece (view at 50, 100)
  frames();
  move(110, 150);
  EXPECT_EQ(got, (std::vector<std::string>{"began", "moved"}));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(v->getContentPosition().x, 0);
  frames();
  move(130, 150);  // 30 across: the piece gives the touch away
  EXPECT_EQ(events, std::vector<std::string>{"began"});
  EXPECT_EQ(v->getContentPosition().x, 0) << "the view starts from the hand-over point, no jump";
  frames();
  move(90, 155);
  EXPECT_FLOAT_EQ(v->getContentPosition().x, -40);
  // 5 down pulls past the top: resisted, not followed.
  EXPECT_GT(v->getContentPosition().y, 0);
  EXPECT_LT(v->getContentPosition().y, 4);
  frames();
  up(90, 155);
  EXPECT_EQ(got, (std::vector<std::string>{"began", "moved", "moved"}));
  EXPECT_EQ(events.back(), "ended");
}

TEST_F(ScrollViewTest, DragThatBeginsOnAChildWithoutHandlerScrolls) {
  auto v = makeView();
  drag(200, 300, 200, 250, 2, false);
  EXPECT_FLOAT_EQ(y(v), -50);
}

TEST_F(ScrollViewTest, ClipsDrawingAndTouchesToItsBoxNestedInsideAnother) {
  textures().setPixelScale(1);
  auto r = Renderer::createHeadless(400, 400);
  ASSERT_TRUE(r);
  ScrollViewOptions oo;
  oo.width = 200;
  oo.height = 200;
  auto outer = ScrollView::create(oo);
  outer->setPosition(100, 100);
  root->insert(outer);
  ScrollViewOptions io;
  io.width = 150;
  io.height = 300;  // reaches 100 below the outer view
  auto inner = ScrollView::create(io);
  inner->setPosition(20, 20);
  outer->insert(inner);
  auto red = box(0, 0, 400, 400, {1, 0, 0, 1});  // far larger than both
  red->name = "red";
  inner->insert(red);
  r->drawTree(*root);
  EXPECT_TRUE(isRed(at(*r, 125, 125)));  // inside both
  EXPECT_TRUE(isRed(at(*r, 269, 299)));  // last pixel inside both
  EXPECT_TRUE(isBlack(at(*r, 270, 200))) << "right of the inner view";
  EXPECT_TRUE(isBlack(at(*r, 200, 300))) << "below the outer view, inside the inner one";
  EXPECT_TRUE(isBlack(at(*r, 119, 150))) << "left of the inner view";
  EXPECT_TRUE(isBlack(at(*r, 150, 119))) << "above the inner view";
  EXPECT_TRUE(isBlack(at(*r, 350, 350)));
  EXPECT_EQ(input().hitTest(150, 150), red);
  EXPECT_EQ(input().hitTest(200, 320), nullptr);
  EXPECT_NE(input().hitTest(280, 150), red);

  // Drawing restores the clip: a box drawn after the views is whole.
  auto after = box(0, 350, 400, 50, {0, 0, 1, 1});
  root->insert(after);
  r->drawTree(*root);
  EXPECT_TRUE(isBlue(at(*r, 5, 395)));
  EXPECT_TRUE(isBlue(at(*r, 395, 355)));

  // Scrolled, the content moves under the clip; the clip stays.
  red->setSize(150, 50);
  inner->scrollToPosition({.y = 100});
  r->drawTree(*root);
  EXPECT_TRUE(isBlack(at(*r, 150, 150)));
  EXPECT_TRUE(isRed(at(*r, 150, 230)));
}

TEST_F(ScrollViewTest, ScrollToPositionAtOnceAndOverTime) {
  auto v = makeView();
  int done = 0;
  v->scrollToPosition({.y = -120, .onComplete = [&] { ++done; }});
  EXPECT_EQ(y(v), -120);
  EXPECT_EQ(done, 1);

  v->scrollToPosition({.x = 0, .y = -420, .time = 300, .onComplete = [&] { ++done; }});
  EXPECT_EQ(y(v), -120);
  frames(4);  // 133 ms of 300
  EXPECT_LT(y(v), -120);
  EXPECT_GT(y(v), -420);
  EXPECT_TRUE(v->isMoving());
  EXPECT_EQ(done, 1);
  frames(6);
  EXPECT_EQ(y(v), -420);
  EXPECT_EQ(done, 2);
  frames(5);
  EXPECT_EQ(done, 2);

  // Positions past the ends are allowed from code and stay.
  v->scrollToPosition({.y = 50});
  frames(30);
  EXPECT_EQ(y(v), 50);
}

TEST_F(ScrollViewTest, AFingerOrANewScrollStopsAScrollWithoutItsCompletion) {
  auto v = makeView();
  int first = 0, second = 0;
  v->scrollToPosition({.y = -400, .time = 500, .onComplete = [&] { ++first; }});
  frames(3);
  v->scrollToPosition({.y = -100, .time = 200, .onComplete = [&] { ++second; }});
  frames(20);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(y(v), -100);

  v->scrollToPosition({.y = -500, .time = 500, .onComplete = [&] { ++first; }});
  frames(3);
  down(200, 300);  // the finger catches the content where it is
  const float caught = y(v);
  frames(20);
  EXPECT_EQ(y(v), caught);
  up(200, 300);
  frames(20);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(y(v), caught);
}

TEST_F(ScrollViewTest, PositionIsATweenChannel) {
  auto v = makeView();
  TweenOptions t;
  t.time = 200;
  runtime().tweens().to(nullptr, v->tweenY(-300), t);
  frames(3);
  EXPECT_LT(y(v), 0);
  EXPECT_GT(y(v), -300);
  frames(5);
  EXPECT_EQ(y(v), -300);
}

TEST_F(ScrollViewTest, ALockedAxisNeverMoves) {
  ScrollViewOptions o;
  o.horizontalScrollDisabled = true;
  auto v = makeView(o);
  v->setScrollWidth(2000);
  drag(300, 400, 100, 300, 3);
  settle(v);
  EXPECT_EQ(v->getContentPosition().x, 0);
  EXPECT_LT(y(v), -100);
}

TEST_F(ScrollViewTest, ScrollBarDrawsItsThreeFramesAlongTheView) {
  textures().setPixelScale(1);
  auto r = Renderer::createHeadless(400, 600);
  ASSERT_TRUE(r);
  // A 4 × 12 sheet: red top cap, green middle, blue bottom cap, 4 × 4 each.
  std::vector<uint8_t> px;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 4; ++x)
      px.insert(px.end(), {uint8_t(y < 4 ? 255 : 0), uint8_t(y >= 4 && y < 8 ? 255 : 0),
                           uint8_t(y >= 8 ? 255 : 0), 255});
  ScrollViewOptions o;
  o.scrollBarTexture = Texture::fromPixels(4, 12, px.data());
  auto v = makeView(o);
  for (auto& c : v->content()->children())
    std::static_pointer_cast<Rectangle>(c)->setFillColor({0, 0, 0, 1});
  // 400 of 1000 shown: the bar is 396 × 400 / 1000 = 158.4 long on a track of 396 from y 2.
  r->drawTree(*root);
  const int x = 50 + 300 - 2 - 2;  // the bar's centre column
  EXPECT_TRUE(isRed(at(*r, x, 100 + 3)));
  EXPECT_TRUE(isGreen(at(*r, x, 100 + 80)));
  EXPECT_TRUE(isBlue(at(*r, x, 100 + 158)));
  EXPECT_TRUE(isBlack(at(*r, x, 100 + 170)));
  v->scrollToPosition({.y = -600});  // the end: the bar sits at the bottom
  r->drawTree(*root);
  EXPECT_TRUE(isBlack(at(*r, x, 100 + 200)));
  EXPECT_TRUE(isRed(at(*r, x, 100 + 398 - 157)));
  EXPECT_TRUE(isBlue(at(*r, x, 100 + 396)));
  // Everything fits: no bar.
  v->setScrollHeight(300);
  v->scrollToPosition({.y = 0});
  r->drawTree(*root);
  EXPECT_TRUE(isBlack(at(*r, x, 100 + 3)));
}

TEST_F(ScrollViewTest, RemovedWhileGlidingItStopsQuietly) {
  auto v = makeView();
  drag(200, 450, 200, 250, 3);
  ASSERT_TRUE(v->isMoving());
  const float where = y(v);
  v->removeSelf();
  frames(10);
  EXPECT_EQ(y(v), where);
  EXPECT_FALSE(v->isMoving());
}

TEST_F(ScrollViewTest, ATouchThatStopsAGlideIsNoTap) {
  auto v = makeView();
  int taps = 0;
  auto band = v->content()->child(3);
  band->setTapHandler([&](const TouchEvent&) { return ++taps, true; });
  v->scrollToPosition({.y = -200});  // band 3 (content 300..400) under y 200..300
  down(200, 250);
  frames();
  up(200, 250);
  EXPECT_EQ(taps, 1);
  drag(200, 450, 200, 350, 3);
  frames(2);
  ASSERT_TRUE(v->isMoving());
  const float caught = y(v);
  down(200, 250);
  frames();
  up(200, 250);
  EXPECT_EQ(taps, 1);
  EXPECT_FALSE(v->isMoving());
  EXPECT_EQ(y(v), caught);
}

TEST_F(ScrollViewTest, ScrollBarFramesComeFromAnImageSheetTurnedFramesIncluded) {
  textures().setPixelScale(1);
  auto r = Renderer::createHeadless(400, 600);
  ASSERT_TRUE(r);
  // A 24 × 8 sheet: red top cap, green middle, and the bottom cap (8 × 8, blue above white)
  // stored turned 90° clockwise, so its blue half is the region's right half.
  const auto dir = std::filesystem::path(FABULA_TEST_OUT) / "scrollbar-sheet";
  std::filesystem::create_directories(dir);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 24, 8, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_TRUE(s);
  auto fill = [&](int x, int w, Uint32 argb) {
    SDL_Rect rr{x, 0, w, 8};
    SDL_FillRect(s, &rr, argb);
  };
  fill(0, 8, 0xFFFF0000);
  fill(8, 8, 0xFF00FF00);
  fill(16, 4, 0xFFFFFFFF);
  fill(20, 4, 0xFF0000FF);
  ASSERT_EQ(IMG_SavePNG(s, (dir / "bar.png").c_str()), 0);
  SDL_FreeSurface(s);
  std::ofstream(dir / "bar.json") << R"({"frames": {
    "top": {"frame": {"x": 0, "y": 0, "w": 8, "h": 8}, "rotated": false, "trimmed": false,
            "spriteSourceSize": {"x": 0, "y": 0, "w": 8, "h": 8}, "sourceSize": {"w": 8, "h": 8}},
    "middle": {"frame": {"x": 8, "y": 0, "w": 8, "h": 8}, "rotated": false, "trimmed": false,
               "spriteSourceSize": {"x": 0, "y": 0, "w": 8, "h": 8}, "sourceSize": {"w": 8, "h": 8}},
    "bottom": {"frame": {"x": 16, "y": 0, "w": 8, "h": 8}, "rotated": true, "trimmed": false,
               "spriteSourceSize": {"x": 0, "y": 0, "w": 8, "h": 8}, "sourceSize": {"w": 8, "h": 8}}},
    "meta": {"image": "bar.png", "size": {"w": 24, "h": 8}, "scale": "1"}})";
  ScrollViewOptions o;
  o.scrollBarSheet = ImageSheet::load((dir / "bar.json").string());
  ASSERT_TRUE(o.scrollBarSheet);
  auto v = makeView(o);
  for (auto& c : v->content()->children())
    std::static_pointer_cast<Rectangle>(c)->setFillColor({0, 0, 0, 1});
  r->drawTree(*root);
  // The bar: 8 wide at x 290..298 of the view, 158.4 long from y 2.
  const int x = 50 + 294;
  EXPECT_TRUE(isRed(at(*r, x, 100 + 5)));
  EXPECT_TRUE(isGreen(at(*r, x, 100 + 80)));
  EXPECT_TRUE(isBlue(at(*r, x, 100 + 154)));
  const Pixel w = at(*r, x, 100 + 158);
  EXPECT_TRUE(w.r > 200 && w.g > 200 && w.b > 200) << w.r << " " << w.g << " " << w.b;
  EXPECT_TRUE(isBlack(at(*r, x, 100 + 165)));
}

TEST_F(ScrollViewTest, HeadlessHarnessDragScrollsTheChoiceScreenSizedView) {
  input().setRoot(nullptr);  // the harness touches the scene manager's stage
  Harness h(750, 1334, 1, (std::filesystem::path(FABULA_TEST_OUT) / "harness-scroll").string());
  ASSERT_TRUE(h.ok());
  auto stage = runtime().scenes().stage();
  auto layer = Group::create();
  const Point origin = h.config().canvasToContent(0, 0);
  layer->setPosition(origin.x, origin.y);
  stage->insert(layer);
  ScrollViewOptions o;
  o.width = 705;
  o.height = 639;
  o.horizontalScrollDisabled = true;
  o.topPadding = o.bottomPadding = 20;
  auto v = ScrollView::create(o);
  v->setPosition(122, 630);
  layer->insert(v);
  for (int n = 0; n < 15; ++n)
    v->insert(
        box(126 + 230.f * (n % 3) - 107, 140 + 295.f * (n / 3) - 145, 214, 291, {1, 0, 0, 1}));
  h.drag(480, 1100, 480, 800, 300);  // canvas units
  // The harness lifts the finger and runs one more frame: the glide has begun.
  const float released = v->getContentPosition().y;
  EXPECT_LT(released, -300);
  EXPECT_GT(released, -360);
  h.wait(3000);
  EXPECT_FALSE(v->isMoving());
  EXPECT_LT(v->getContentPosition().y, released - 50);
  EXPECT_GE(v->getContentPosition().y, 639 - (140 + 295 * 4 + 146) - 20);
  EXPECT_FALSE(h.shot("after-drag").empty());
  layer->removeSelf();
}

// Redrawing only the changed areas gives the pixels of a full redraw inside a view's clip too:
// a scaled picture the clip cuts (SDL samples what the clip leaves), a turned one, a stretched
// one-pixel column and the scroll bar's stretched frames (drawn as triangles), under a box
// moving across them.
TEST_F(ScrollViewTest, ChangedAreasInsideTheClipDrawWhatAFullRedrawDraws) {
  textures().setPixelScale(1);
  auto r = Renderer::createHeadless(200, 160);
  ASSERT_TRUE(r);
  NoisePictures noise(99);
  auto back = Image::fromTexture(noise(200, 160, true), 200, 160);
  back->setAnchor(0, 0);
  root->insert(back);
  ScrollViewOptions o;
  o.width = 120;
  o.height = 90;
  o.scrollBarTexture = noise(4, 12, false);
  auto v = ScrollView::create(o);
  v->setPosition(30, 20);
  auto cut = Image::fromTexture(noise(23, 17, false), 23, 17);
  cut->setAnchor(0, 0);
  cut->setPosition(-7, -5);
  cut->setScale(2.7f, 2.3f);
  cut->setAlpha(0.8f);
  auto turned = Image::fromTexture(noise(30, 20, false), 30, 20);
  turned->setPosition(100, 70);
  turned->setRotation(17);
  turned->setScale(1.3f, 1.3f);
  // One pixel wide: no stretch of SDL's own arithmetic takes it, so its areas go through the
  // renderer's scratch canvas.
  auto thin = Image::fromTexture(noise(1, 17, false), 1, 17);
  thin->setAnchor(0, 0);
  thin->setPosition(-10, 40);
  thin->setScale(30, 2);
  v->insert(cut);
  v->insert(turned);
  v->insert(thin);
  v->setScrollHeight(400);  // a bar
  root->insert(v);
  auto marker = Rectangle::create(9, 7);
  marker->setFillColor({1, 1, 1, 0.5f});
  root->insert(marker);
  r->drawChanged(*root);
  for (int frame = 0; frame < 40; ++frame) {
    marker->setPosition(25 + frame * 3.1f, 15 + frame * 2.3f);
    if (frame % 7 == 3) cut->setX(cut->x() + 1);
    r->drawChanged(*root);
    const std::vector<uint32_t> changed = r->canvasPixels();
    r->drawTree(*root);
    const std::vector<uint32_t> full = r->readPixels();
    ASSERT_EQ(changed.size(), full.size());
    for (size_t i = 0; i < full.size(); ++i)
      ASSERT_EQ(changed[i], full[i]) << "frame " << frame << " at " << i % 200 << "," << i / 200;
  }
}
