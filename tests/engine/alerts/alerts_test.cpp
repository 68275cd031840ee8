// Engine-drawn alerts on the headless harness: drawn above the scenes and the overlay, answered
// by their buttons or the back key on a later frame, holding every touch and key away from
// the screen below, queued in order, kept through scene changes, laid out on every device.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/harness.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "engine/widget/alertview.h"
#include "engine/widget/button.h"
#include "engine/widget/textfield.h"

using namespace engine;

namespace {

// Channel values from 0 to 255, as pixel() unpacks them from one packed colour read back from the
// renderer.
struct Pixel {
  int r, g, b;
};

// A full-screen colour that counts what reaches it.
struct Counts {
  // All three scenes of the fixture share one Counts, so a test need not know whether the scene or
  // the overlay was hit.
  int touches = 0, taps = 0, keys = 0;
};

// Holds a bare pointer to the counts, so their owner must outlive the scene; the fixture resets
// the runtime in TearDown, before its members go.
class Plain : public Scene {
 public:
  Plain(Color c, Counts* counts) : color_(c), counts_(counts) {}
  void create(const SceneParams&) override {
    // Oversized, so that touches and pixel reads at the very edge of the visible area still land
    // on it.
    auto r = Rectangle::create(4000, 4000);
    r->setFillColor(color_);
    // The comma operator counts the event and then returns true. The pointer is captured by value,
    // so the handler does not depend on the scene object itself.
    r->setTouchHandler([c = counts_](const TouchEvent&) { return ++c->touches, true; });
    r->setTapHandler([c = counts_](const TouchEvent&) { return ++c->taps, true; });
    view->insert(r);
  }

 private:
  Color color_;
  Counts* counts_;
};

// Every text in the alert, in drawing order.
std::vector<std::string> textsOf(const ObjectPtr& o) {
  // Walks the tree depth first, each object before its children, so the first entry is the text
  // drawn earliest.
  std::vector<std::string> out;
  if (!o) return out;
  if (auto* t = dynamic_cast<Text*>(o.get())) out.push_back(t->text());
  if (auto* g = dynamic_cast<Group*>(o.get()))
    for (auto& c : g->children())
      for (auto& s : textsOf(c)) out.push_back(s);
  return out;
}

// The fixture installs a real AlertView as the engine's alerts, so ask() goes through alerts()
// while the tests inspect the same object through view. Answers and console lines are collected in
// vectors.
class AlertTest : public ::testing::Test {
 protected:
  void start(int w, int h) {
    // Starts from an empty runtime, so no scenes or listeners are carried over from an earlier
    // test.
    engine::resetRuntime();
    savedResources = folders().resourceDir();
    folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
    // Taken before the harness is built for its own screen size, so that TearDown puts back what
    // was there before the test.
    savedConfig = displayConfig();
    harness = std::make_unique<Harness>(w, h);
    // The sink captures this, so TearDown has to remove it before the fixture is destroyed.
    setLogSink([this](std::string_view l) { lines.emplace_back(l); });
    view = std::make_shared<AlertView>();
    setAlerts(view);
    auto& sm = runtime().scenes();
    sm.registerScene("red", [this] { return std::make_shared<Plain>(Color{1, 0, 0, 1}, &below); });
    sm.registerScene("blue", [this] { return std::make_shared<Plain>(Color{0, 0, 1, 1}, &below); });
    sm.registerScene("green", [this] {
      return std::make_shared<Plain>(Color{0, 1, 0, 1}, &below);
    });
    // Stands for the app's own key handling: any key that gets past the alert is counted here.
    runtime().events().addEventListener("key", [this](const Event&) { return ++below.keys, true; });
    sm.gotoScene("red");
    harness->frame();
  }
  void SetUp() override { start(750, 1334); }
  // Undoes start() in reverse: the view, the log sink, the runtime, the harness, then the saved
  // configuration and folder.
  void TearDown() override {
    setAlerts(nullptr);
    view.reset();
    setLogSink(nullptr);
    engine::resetRuntime();
    harness.reset();
    displayConfig() = savedConfig;
    folders().setResourceDir(savedResources);
  }

  // Shows through the engine's accessor, recording "title:answer" once answered.
  void ask(const std::string& title, std::vector<std::string> buttons,
           std::string message = "Are you sure?") {
    // The number is the button's position counted from 1, or 0 when the alert is dismissed with
    // the back key: the second button of "Delete" records "Delete:2".
    alerts().show(title, message, buttons,
                  [this, title](int b) { answers.push_back(title + ":" + std::to_string(b)); });
  }
  void wait(double ms) { harness->wait(ms); }
  // A finger down and up at a content point, a frame apart, then one frame for the answer.
  void tapAt(Point p) {
    input().touch(TouchPhase::Began, p.x, p.y);
    harness->frame();
    input().touch(TouchPhase::Ended, p.x, p.y);
    harness->frame();
  }
  static Point centre(const ObjectPtr& o) {
    const Rect b = o->contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
  }
  // Draws the screen; pixel() then reads it.
  void draw() { harness->renderer().drawTree(*runtime().scenes().stage()); }
  // Takes a point in content units, converts it to a device pixel and reads a 1 by 1 area. Red
  // sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0xFF00FF00 becomes {0, 255, 0}.
  // An empty read counts as black.
  Pixel pixel(Point content) {
    Renderer& r = harness->renderer();
    const Point p = displayConfig().contentToPixel(content.x, content.y);
    const auto one = r.readPixels({static_cast<int>(p.x), static_cast<int>(p.y), 1, 1});
    const uint32_t v = one.empty() ? 0 : one[0];
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
  }
  // Relies on the title being drawn before the message and the buttons. With no texts on screen
  // the result is an empty string.
  std::string shownTitle() const {
    const auto texts = textsOf(view->view());
    return texts.empty() ? std::string() : texts.front();
  }

  std::unique_ptr<Harness> harness;
  std::shared_ptr<AlertView> view;
  Counts below;
  std::vector<std::string> answers, lines;
  std::string savedResources;
  DisplayConfig savedConfig;
};

TEST_F(AlertTest, DrawsAboveTheSceneAndTheOverlayWithADimmedBackdrop) {
  runtime().scenes().showOverlay("green");
  wait(100);
  const DisplayConfig& c = displayConfig();
  // Measured from the origin of the visible area, which need not be 0, 0 in content units.
  const Point corner{c.screenOriginX + 10, c.screenOriginY + 10};
  const Point middle{c.screenOriginX + c.actualContentWidth / 2,
                     c.screenOriginY + c.actualContentHeight / 2};
  draw();
  // Without this check first, a dark corner later on could not be put down to the backdrop.
  ASSERT_GT(pixel(corner).g, 240) << "the overlay is on screen";

  ask("Warning", {"Cancel", "OK"}, "This device does not have a camera.");
  // Long enough for the alert to finish fading in; colours read earlier would be part way.
  wait(400);
  const std::string shot = harness->shot(std::string(FABULA_TEST_OUT) + "/alert_750x1334.png");
  EXPECT_FALSE(shot.empty());

  draw();
  const Pixel dimmed = pixel(corner);
  EXPECT_LT(dimmed.g, 150) << "the backdrop darkens the screen";
  EXPECT_GT(dimmed.g, 40) << "the screen still shows through";
  const Rect panel = view->panelBounds();
  EXPECT_LT(panel.xMin, middle.x);
  EXPECT_GT(panel.xMax, middle.x);
  // Just inside the left edge, at half height, to read the bare panel and not a glyph or a button.
  const Pixel face = pixel({panel.xMin + 12, middle.y});
  // The sum must pass 720 of a possible 765, so no channel can be below 211. The bare green
  // overlay would give only about 255.
  EXPECT_GT(face.r + face.g + face.b, 3 * 240) << "the panel is white over the green overlay";
  for (const auto& b : view->buttons()) {
    const Rect r = b->contentBounds();
    // Near the button's left end, to read its blue face and not its caption.
    const Pixel p = pixel({r.xMin + 14, (r.yMin + r.yMax) / 2});
    EXPECT_GT(p.b, 180) << b->id();
    EXPECT_LT(p.r, 100) << b->id();
  }
  // The title's glyphs are dark on the panel.
  int dark = 0;
  // Scans a strip 40 units high near the top of the panel, every 2 units across and 3 down. White
  // sums to 765, so a sum under 300 can only come from dark glyphs.
  for (float x = panel.xMin + 40; x < panel.xMax - 40; x += 2)
    for (float y = panel.yMin + 44; y < panel.yMin + 84; y += 3)
      if (const Pixel p = pixel({x, y}); p.r + p.g + p.b < 300) ++dark;
  EXPECT_GT(dark, 20);
}

TEST_F(AlertTest, TapOnTheSecondButtonAnswersTwoOnALaterFrameAndRemovesTheAlert) {
  ask("Delete", {"Cancel", "Delete"});
  wait(300);
  ASSERT_EQ(view->buttons().size(), 2u);
  // Kept as a point because the button is gone after the tap, and the same spot is tapped again
  // below.
  const Point p = centre(view->buttons()[1]);
  input().touch(TouchPhase::Began, p.x, p.y);
  harness->frame();
  input().touch(TouchPhase::Ended, p.x, p.y);
  EXPECT_TRUE(answers.empty()) << "never from inside the touch";
  // The alert closes as soon as the finger lifts, but its callback waits for the next frame. Code
  // that runs between the two sees no alert and no answer yet.
  EXPECT_FALSE(view->isShowing());
  harness->frame();
  EXPECT_EQ(answers, std::vector<std::string>{"Delete:2"});
  EXPECT_EQ(runtime().scenes().systemLayer()->numChildren(), 0u);
  EXPECT_EQ(below.touches + below.taps, 0);
  // The same point now falls through to the red scene, and the old alert must not answer a second
  // time.
  tapAt(p);
  EXPECT_EQ(below.taps, 1) << "once the alert has gone, the screen below hears touches again";
  EXPECT_EQ(answers.size(), 1u);
}

TEST_F(AlertTest, TouchesOutsideThePanelOrBetweenButtonsNeverReachTheScreenBelow) {
  ask("Warning", {"No", "Yes"});
  wait(300);
  // The points are derived from the laid-out panel and buttons, so the test follows any change in
  // the layout.
  const Rect panel = view->panelBounds();
  const Rect left = view->buttons()[0]->contentBounds(),
             right = view->buttons()[1]->contentBounds();
  const DisplayConfig& c = displayConfig();
  const Point points[] = {
      {c.screenOriginX + 5, c.screenOriginY + 5},                   // a corner of the screen
      {(panel.xMin + panel.xMax) / 2, panel.yMin - 20},             // just above the panel
      {(panel.xMin + panel.xMax) / 2, panel.yMax + 20},             // just below it
      {(panel.xMin + panel.xMax) / 2, panel.yMin + 10},             // on the panel, no button
      {(left.xMax + right.xMin) / 2, (left.yMin + left.yMax) / 2},  // the gap between buttons
  };
  for (const Point& p : points) tapAt(p);
  // Dragged from the backdrop onto a button and lifted there: no press began on it.
  const Point b = centre(view->buttons()[1]);
  // Starts level with the button but at the screen's edge, so only the horizontal move brings the
  // finger onto it.
  input().touch(TouchPhase::Began, c.screenOriginX + 5, b.y);
  harness->frame();
  input().touch(TouchPhase::Moved, b.x, b.y);
  harness->frame();
  input().touch(TouchPhase::Ended, b.x, b.y);
  harness->frame();
  EXPECT_EQ(below.touches, 0);
  EXPECT_EQ(below.taps, 0);
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(view->isShowing());
}

TEST_F(AlertTest, TheAlertTakesTheKeyboardFromATextFieldBeingEdited) {
  auto field = TextField::create(300, 60);
  runtime().scenes().getScene("red")->view->insert(field);
  TextField::setKeyboardFocus(field);
  ASSERT_EQ(TextField::keyboardFocus(), field.get());
  ask("Warning", {"OK"});
  // The focus goes inside show() itself, with no frame in between.
  EXPECT_EQ(TextField::keyboardFocus(), nullptr);
  // With the field out of focus, only the alert stands between this key and the screen's listener.
  harness->key("backspace");
  EXPECT_EQ(below.keys, 0);
}

TEST_F(AlertTest, KeysWhileAnAlertIsUp) {
  struct Case {
    // Back and escape answer 0 whatever the buttons are. Return answers 1 only when there is a
    // single button, and other keys leave the alert up.
    const char* key;
    std::vector<std::string> buttons;
    const char* answer;  // empty: the alert stays
  } cases[] = {
      {"back", {"Cancel", "OK"}, "A:0"},
      {"escape", {"OK"}, "A:0"},
      {"return", {"OK"}, "A:1"},
      {"return", {"Stay", "Leave"}, ""},  // either button could be meant
      {"a", {"OK"}, ""},
  };
  for (const auto& c : cases) {
    answers.clear();
    // The previous case ended with one key reaching the screen, so the count has to start again.
    below.keys = 0;
    ask("A", c.buttons);
    wait(100);
    harness->key(c.key);
    harness->frame();
    EXPECT_EQ(below.keys, 0) << c.key << ": the screen below never hears it";
    // Looks at the first character: an empty string marks a case where the alert must stay up.
    if (*c.answer) {
      EXPECT_EQ(answers, std::vector<std::string>{c.answer}) << c.key;
    } else {
      EXPECT_TRUE(answers.empty()) << c.key;
    }
    EXPECT_EQ(view->isShowing(), !*c.answer) << c.key;
    // An alert that survived its key is closed by hand; otherwise it would swallow the next key
    // and hold up the next case.
    if (view->isShowing()) view->answer(0), harness->frame();
    harness->key("back");
    EXPECT_EQ(below.keys, 1) << c.key << ": with no alert up the keys reach the screen again";
  }
}

TEST_F(AlertTest, AlertsQueueInTheOrderTheyCame) {
  // An alert asked for while answering the first waits behind the second.
  alerts().show("First", "Are you sure?", {"OK"}, [this](int b) {
    answers.push_back("First:" + std::to_string(b));
    // Asked for from inside a callback, so it joins the end of the queue behind "Second". Its
    // callback is empty, which is why answers never mentions it.
    alerts().show("First again", "", {"OK"}, {});
  });
  ask("Second", {"OK"});
  wait(200);
  EXPECT_EQ(shownTitle(), "First");
  // The alert on screen is not counted: two were asked for and one waits.
  EXPECT_EQ(view->waiting(), 1u);
  view->answer(1);
  // One frame both delivers the answer and brings up the next alert.
  harness->frame();
  EXPECT_EQ(answers, std::vector<std::string>{"First:1"});
  EXPECT_EQ(shownTitle(), "Second");
  tapAt(centre(view->buttons()[0]));
  EXPECT_EQ(answers, (std::vector<std::string>{"First:1", "Second:1"}));
  EXPECT_EQ(shownTitle(), "First again");
  harness->key("back");
  EXPECT_FALSE(view->isShowing());
  EXPECT_EQ(view->waiting(), 0u);
  // One console line per alert, in the order they were asked for.
  std::vector<std::string> printed;
  for (const auto& l : lines)
    if (l.rfind("[alert] ", 0) == 0) printed.push_back(l);
  // The last line has two spaces before its button because the empty message still has a separator
  // on either side.
  EXPECT_EQ(printed, (std::vector<std::string>{"[alert] First: Are you sure? [OK]",
                                               "[alert] Second: Are you sure? [OK]",
                                               "[alert] First again:  [OK]"}));
}

TEST_F(AlertTest, AnAlertShownDuringASceneChangeSurvivesIt) {
  SceneOptions fade;
  fade.effect = "fade";
  fade.time = 400;
  runtime().scenes().gotoScene("blue", fade);
  harness->frame();
  // Makes sure the alert is really asked for in the middle of the fade.
  ASSERT_TRUE(runtime().scenes().isTransitioning());
  ask("Warning", {"OK"});
  runtime().scenes().showOverlay("green");
  // Well past the 400 ms fade, so the new scene and the overlay have both settled.
  wait(1000);
  ASSERT_EQ(harness->currentScene(), "blue");
  ASSERT_EQ(runtime().scenes().getSceneName("overlay"), "green");
  ASSERT_TRUE(view->isShowing());
  const Point middle = centre(view->buttons()[0]);
  const Rect panel = view->panelBounds();
  draw();
  // Buttons are at least 88 units high, so 60 above the centre of one is clear of it and still on
  // the panel.
  const Pixel face = pixel({panel.xMin + 12, middle.y - 60});
  EXPECT_GT(face.r + face.g + face.b, 3 * 240) << "still drawn above the new scene and its overlay";
  tapAt(middle);
  EXPECT_EQ(answers, std::vector<std::string>{"Warning:1"});
  EXPECT_EQ(below.touches, 0);
}

TEST_F(AlertTest, FollowsAResizedWindowWithoutAnsweringOrReplaying) {
  ask("Warning", {"OK"});
  wait(400);
  // The window grows wider: the same content, a wider visible area.
  displayConfig() = displayConfig().fittedTo(1600, 1334);
  // A reference, so it reads the new configuration. Content of 750 by 1334 in a window of 1600 by
  // 1334 keeps its scale of 1, which makes the visible area 1600 wide, from -425 to 1175.
  const DisplayConfig& c = displayConfig();
  harness->frame();
  ASSERT_TRUE(view->isShowing());
  const Rect p = view->panelBounds();
  EXPECT_NEAR((p.xMin + p.xMax) / 2, c.screenOriginX + c.actualContentWidth / 2, 0.5);
  EXPECT_NEAR((p.yMin + p.yMax) / 2, c.screenOriginY + c.actualContentHeight / 2, 0.5);
  // Child 0 is the backdrop, the first thing drawn.
  EXPECT_FLOAT_EQ(view->view()->child(0)->width(), c.actualContentWidth)
      << "the backdrop covers it all";
  // Only one frame has passed since the resize, so a fade started again would still be below full
  // alpha.
  EXPECT_EQ(view->view()->child(0)->alpha(), 1.f) << "laid out again, not faded in again";
  EXPECT_TRUE(answers.empty());
  tapAt(centre(view->buttons()[0]));
  EXPECT_EQ(answers, std::vector<std::string>{"Warning:1"});
}

// Works without the fixture because it builds a new harness for each device, so it saves and
// restores the folder, the configuration and the log sink itself.
TEST(AlertLayout, FitsEveryDeviceWithFingerSizedButtons) {
  struct Device {
    int w, h;
  } devices[] = {{750, 1334}, {1536, 2048}, {1125, 2436}, {640, 960}, {2048, 1536}};
  struct Ask {
    std::string title, message;
    std::vector<std::string> buttons;
    // Whether the buttons are expected in one row; with a single button it makes no difference.
    bool sideBySide;
  } asks[] = {
      {"Warning", "This device does not have a photo library.", {"OK"}, true},
      {"Leave?", "Your puzzle stays where you left it.", {"Stay", "Leave"}, true},
      {"Photos",
       "Where should the picture come from?",
       {"Take a new photo", "Choose from the album", "Cancel"},
       false},
      {"",
       std::string(60, 'x') + " " +
           [] {
             // Together with the 60 unbroken letters and a space this comes to 4061 characters,
             // which no device here can show in full.
             std::string s;
             for (int i = 0; i < 800; ++i) s += "word ";
             return s;
           }(),
       {},
       true},
  };
  setLogSink([](std::string_view) {});  // the long message makes a long console line
  const std::string saved = folders().resourceDir();
  folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
  const DisplayConfig savedConfig = displayConfig();
  for (const auto& d : devices) {
    engine::resetRuntime();
    Harness h(d.w, d.h);
    AlertView v;
    const DisplayConfig& c = displayConfig();
    for (size_t k = 0; k < std::size(asks); ++k) {
      const Ask& a = asks[k];
      const std::string device = std::to_string(d.w) + "x" + std::to_string(d.h);
      const std::string what = device + " " + a.message.substr(0, 20);
      v.show(a.title, a.message, a.buttons, {});
      h.wait(400);
      // Kept for looking at: every shape of alert on every device.
      h.shot(std::string(FABULA_TEST_OUT) + "/layout/" + device + "_" + std::to_string(k + 1) +
             ".png");
      const Rect p = v.panelBounds();
      const auto texts = textsOf(v.view());
      // The ellipsis takes three bytes in UTF-8, so the last three bytes are compared.
      const bool cut = std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t.size() > 3 && t.substr(t.size() - 3) == "\u2026";
      });
      // Only the generated message is longer than 1000 characters, so it must be cut on every
      // device and the short ones on none.
      EXPECT_EQ(cut, a.message.size() > 1000)
          << what << ": only what cannot fit is cut, at a whole line";
      EXPECT_GE(p.xMin, c.screenOriginX + 16) << what;
      EXPECT_LE(p.xMax, c.screenOriginX + c.actualContentWidth - 16) << what;
      EXPECT_GE(p.yMin, c.screenOriginY + 16) << what;
      EXPECT_LE(p.yMax, c.screenOriginY + c.actualContentHeight - 16) << what;
      // On a screen 750 units wide this is min(500, 630), so at least 500.
      EXPECT_GE(p.width(), std::min(500.f, c.actualContentWidth - 120)) << what;
      // An empty button list still yields one button, so the alert can always be answered.
      ASSERT_EQ(v.buttons().size(), std::max<size_t>(1, a.buttons.size())) << what;
      Rect prev{};
      for (size_t i = 0; i < v.buttons().size(); ++i) {
        const Rect b = v.buttons()[i]->contentBounds();
        EXPECT_GE(b.height(), 88) << what;
        EXPECT_GE(b.width(), 150) << what;
        EXPECT_GE(b.xMin, p.xMin + 20) << what;
        EXPECT_LE(b.xMax, p.xMax - 20) << what;
        EXPECT_LE(b.yMax, p.yMax - 20) << what;
        // The first button has no neighbour to compare with. Later ones must share its top edge
        // with a gap of 10, or lie below the previous one with a gap of 8.
        if (i) {
          if (a.sideBySide) {
            EXPECT_NEAR(b.yMin, prev.yMin, 0.5) << what;
            EXPECT_GE(b.xMin, prev.xMax + 10) << what;
          } else {
            EXPECT_GE(b.yMin, prev.yMax + 8) << what;
          }
        }
        prev = b;
      }
      // Closes this alert, or the next one would queue behind it and the old panel would be
      // measured again.
      v.answer(0);
      h.frame();
    }
  }
  engine::resetRuntime();
  displayConfig() = savedConfig;
  folders().setResourceDir(saved);
  setLogSink(nullptr);
}

TEST(AlertWithoutDisplay, AnswersLikeTheConsoleStandIn) {
  // A precondition: harnesses of earlier tests must be gone, since the view behaves differently
  // when there is a renderer.
  ASSERT_EQ(Renderer::current(), nullptr);
  engine::resetRuntime();
  std::vector<std::string> lines;
  setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  AlertView v;
  // No answer is ever -1, so this value shows that the callback has not run.
  int got = -1;
  v.show("Warning", "No display", {"OK", "Later"}, [&](int b) { got = b; });
  EXPECT_FALSE(v.isShowing());
  EXPECT_EQ(got, -1);
  // With nothing to draw, pump() delivers the answer, and it is the first button. Even here the
  // callback does not run inside show().
  v.pump();
  EXPECT_EQ(got, 1);
  EXPECT_EQ(lines, std::vector<std::string>{"[alert] Warning: No display [OK] [Later]"});
  setLogSink(nullptr);
  engine::resetRuntime();
}

}  // namespace
