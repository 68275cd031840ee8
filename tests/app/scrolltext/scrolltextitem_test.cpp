// Scroll-text item: what it builds, the scroll paced by the narration on the virtual clock,
// the reader's drags and the glide back, the three reading modes, moving on in autoplay, the
// texts that set no pace, stopping and destroying.
#include "app/core/booksystem/sceneitems/scrolltextitem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/core/booksystem/scenelayer.h"
#include "engine/display/text.h"
#include "support.h"

using namespace scrolltest;

namespace {

// Lines of one font size that together are exactly `height` units high.
std::string linesOfHeight(double height) {
  for (int size = 20; size <= 80; ++size) {
    const float line = engine::Text::create("Ag", "Andika", static_cast<float>(size))->height();
    if (line <= 0 || std::fmod(height, line) != 0) continue;
    const int n = static_cast<int>(height / line);
    std::string text;
    for (int i = 1; i <= n; ++i) text += (i > 1 ? "{linebreak}Line " : "Line ") + std::to_string(i);
    return text + "|" + std::to_string(size);
  }
  // ADD_FAILURE marks the test failed but lets it run on, so the fallback keeps the "text|size"
  // form and the caller's split and stoi still work.
  ADD_FAILURE() << "no font size whose lines add up to " << height;
  return "|36";
}

// A scroll-text item whose paragraph is 1000 units high.
std::string tallItem(const std::string& speech, int height = 300) {
  // An exact 1000 keeps the sums below round: in a window 300 high the text has 800 units to move,
  // from a content position of 20 at rest to -780 at the end.
  const std::string made = linesOfHeight(1000);
  const size_t bar = made.rfind('|');
  return itemXml(speech, made.substr(0, bar), height, std::stoi(made.substr(bar + 1)));
}

const char* kShortText = "Chispa yawned.";

}  // namespace

TEST_F(ScrollTextTest, BuildsTheWindowTheTextAndTheIndicatorThroughTheLayer) {
  fabula::SceneLayer layer;
  layer.build(
      *scenetest::element("<layer>" + itemXml("scene1.mp3", "Once upon{linebreak}a time", 300) +
                          "</layer>"),
      "s1", nullptr, "library/chispa/", engine::Folder::Resource);
  auto found = layer.getItemById("text1");
  ASSERT_TRUE(found);
  auto item = std::dynamic_pointer_cast<ScrollTextItem>(found->item);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->pType, "scrolltext");
  EXPECT_FLOAT_EQ(item->pGroup->x(), 480);
  EXPECT_FLOAT_EQ(item->pGroup->y(), 1100);

  // Bottom to top: the window, the line, the button.
  const auto& g = *item->pGroup;
  // The count includes a child 0 beneath the window, which is not compared here.
  ASSERT_EQ(g.numChildren(), 4u);
  EXPECT_EQ(g.child(1), item->pScrollView);
  EXPECT_EQ(g.child(2), item->pScrollLine);
  EXPECT_EQ(g.child(3), item->pScrollBar);
  EXPECT_FLOAT_EQ(item->pScrollView->width(), 690);
  EXPECT_FLOAT_EQ(item->pScrollView->height(), 300);
  EXPECT_FLOAT_EQ(item->pScrollView->x(), 0);
  EXPECT_FLOAT_EQ(item->pScrollView->y(), 0);
  EXPECT_FLOAT_EQ(contentY(*item), 20) << "at rest the text sits inside the top padding";
  struct Box {
    const char* name;
    engine::ImagePtr image;
    float w, h, x, y;
  } boxes[] = {{"line", item->pScrollLine, 5, 164, 719, 85},
               {"button", item->pScrollBar, 11, 38, 719, 16}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.name);
    ASSERT_TRUE(b.image);
    EXPECT_FALSE(b.image->isEmpty());
    EXPECT_FLOAT_EQ(b.image->width(), b.w);
    EXPECT_FLOAT_EQ(b.image->height(), b.h);
    EXPECT_FLOAT_EQ(b.image->x(), b.x);
    EXPECT_FLOAT_EQ(b.image->y(), b.y);
  }

  const auto& p = item->pParagraph;
  ASSERT_TRUE(p);
  EXPECT_EQ(p->parent(), item->pScrollView->content().get());
  EXPECT_EQ(p->text(), "Once upon\na time");
  EXPECT_EQ(p->font(), "Andika");
  EXPECT_FLOAT_EQ(p->fontSize(), 36);
  EXPECT_FLOAT_EQ(p->wrapWidth(), 640);
  EXPECT_EQ(p->align(), engine::TextAlign::Left);
  EXPECT_FLOAT_EQ(p->color().r, 0x3d / 255.f);
  EXPECT_FLOAT_EQ(p->x(), 20);
  EXPECT_FLOAT_EQ(p->y(), 0);
  EXPECT_FLOAT_EQ(p->anchorX(), 0);
  EXPECT_FLOAT_EQ(p->anchorY(), 0);
  // The distance to scroll is the text's height less 200 for this window of 300, so a paragraph of
  // 1000 moves 800. It goes negative when the text is shorter than that.
  EXPECT_NEAR(item->pMovementParameters.toMove, p->height() - 200, 1e-6);

  // The narration comes from the voice language's folder, whatever the text language.
  EXPECT_EQ(item->pSpeech, "scene1.mp3");
  EXPECT_NE(std::find_if(mixer->calls().begin(), mixer->calls().end(),
                         [](const std::string& c) {
                           return c.find(" load ") != std::string::npos &&
                                  c.find("/assets/library/chispa/sound/fr/scene1.mp3") !=
                                      std::string::npos;
                         }),
            mixer->calls().end());
  const auto ms = fabula::gSoundManager->getDuration("scene1.mp3");
  ASSERT_TRUE(ms);
  EXPECT_GT(*ms, 10000);

  // The frame listener is registered by reset, not by the build, so it has to be in the count
  // before destroy is shown to remove exactly one. The item pointer outlives the layer, which lets
  // the test see that pGroup was released.
  item->reset();
  const size_t listeners = engine::runtime().frameListeners().count();
  layer.destroy();
  EXPECT_EQ(engine::runtime().frameListeners().count(), listeners - 1);
  EXPECT_FALSE(item->pGroup);
}

TEST_F(ScrollTextTest, ScrollsAtTheNarrationsPaceToItsEnd) {
  auto item = make(tallItem("scene1.mp3"));
  auto& m = item->pMovementParameters;
  ASSERT_FLOAT_EQ(item->pParagraph->height(), 1000);
  EXPECT_NEAR(m.toMove, 800, 1e-9);
  // The length must be set after make, since building the item already loads its narration, and
  // before reset, which works out the pace: 800 units over 40000 ms is 0.02 units per ms.
  give("scene1.mp3", 40000);
  const engine::Point window = inWindow(*item, 0, 0);
  item->reset();
  const double t0 = now();
  EXPECT_EQ(m.autoScroll, AutoScroll::On);
  EXPECT_NEAR(m.pixelsPerMs, 0.02, 1e-12);
  EXPECT_DOUBLE_EQ(m.duration, 40000);
  EXPECT_EQ(playsOnVoiceChannel(), 1);

  for (double at : {1000.0, 10000.0, 25000.0, 39900.0}) {
    SCOPED_TRACE(at);
    runUntilPast(t0 + at);
    // The run stops on a frame somewhat past the mark, so the expected place is worked out from
    // the clock. At 10000 ms the content would be at 20 - 200 = -180 and the button at 16 + 154 /
    // 800 * 200 = 54.5.
    const double elapsed = now() - t0;
    EXPECT_NEAR(contentY(*item), 20 - 0.02 * elapsed, 1e-3);
    EXPECT_NEAR(item->pScrollBar->y(), 16 + 154.0 / 800 * 0.02 * elapsed, 1e-3);
    EXPECT_FALSE(m.finished);
  }
  runUntilPast(t0 + 40000);
  EXPECT_FLOAT_EQ(contentY(*item), -780);
  EXPECT_FLOAT_EQ(item->pScrollBar->y(), 170);
  EXPECT_TRUE(m.finished);
  // More frames after the end show that the text stops at -780 and does not run on with the clock.
  frames(30);
  EXPECT_FLOAT_EQ(contentY(*item), -780);
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 1) << "readit never moves on by itself";
  // The moving button does not shift the item it belongs to.
  const engine::Point after = inWindow(*item, 0, 0);
  EXPECT_FLOAT_EQ(after.x, window.x);
  EXPECT_FLOAT_EQ(after.y, window.y);
}

TEST_F(ScrollTextTest, AutoplayMovesOnOnceOnTheFirstFramePastTheEnd) {
  auto item = make(tallItem("scene1.mp3"), "autoplay");
  give("scene1.mp3", 2010);  // ends between two frames
  item->reset();
  const double t0 = now();
  const double end = 20 - item->pMovementParameters.toMove;
  // Loops while the next frame still falls within the narration. With frames of 33.3 ms the 60th
  // is at 2000 ms and the 61st at 2033.3 ms, so the single frame after the loop is the first one
  // past 2010.
  while (now() + 1000.0 / 30 <= t0 + 2010) {
    frames();
    ASSERT_EQ(fabula::gBookManager->pCurrentScene, 1) << "at " << now() - t0;
  }
  frames();
  ASSERT_GT(now() - t0, 2010);
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 2);
  EXPECT_FLOAT_EQ(contentY(*item), end);
  frames(20);
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 2);
  EXPECT_FLOAT_EQ(contentY(*item), end);

  // Once finished, a new reset scrolls again but does not move on again.
  item->reset();
  frames();
  // One frame at this pace moves the text about 13 units, so a restarted scroll is near 7. The
  // bound of end + 700, which is -80, separates that clearly from text still resting at the end.
  EXPECT_GT(contentY(*item), end + 700);
  runUntilPast(now() + 3000);
  EXPECT_FLOAT_EQ(contentY(*item), end);
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 2);
}

TEST_F(ScrollTextTest, ADragInReadItGlidesBackToWhereTheNarrationHasGot) {
  auto item = make(tallItem("scene1.mp3"));
  auto& m = item->pMovementParameters;
  give("scene1.mp3", 40000);
  item->reset();
  const double t0 = now();
  runUntilPast(t0 + 10000);
  const float before = contentY(*item);

  // The false leaves the finger down until lift is called, so the held state can be checked
  // separately. At 10 seconds the text is near -180, and the drag takes it to about -80.
  dragBy(*item, 100, false);
  EXPECT_EQ(m.autoScroll, AutoScroll::Off);
  EXPECT_FLOAT_EQ(contentY(*item), before + 100) << "the reader holds the text; the clock runs on";
  lift();
  // Lifting the finger just marks the text for recovery. The next frame starts the glide, so the
  // state passes through ToRecover and Recovering before it is On again.
  EXPECT_EQ(m.autoScroll, AutoScroll::ToRecover);
  frames();
  EXPECT_EQ(m.autoScroll, AutoScroll::Recovering);
  const double glideStart = now();
  frames(4);
  const float mid = contentY(*item);
  EXPECT_LT(mid, before + 100);
  // The glide lasts 300 ms and the narration moves on 6 units meanwhile. Halfway through, the text
  // must lie between where the reader left it and where the narration will be when the glide ends.
  EXPECT_GT(mid, 20 - 0.02 * (glideStart + 300 - t0));
  runUntilPast(glideStart + 300 - 40);
  const float lastGlideStep = contentY(*item);
  // The ninth frame of the glide falls at 300 ms, and the 1 ms of slack keeps rounding from asking
  // for a tenth. The previous stop was the eighth frame, so the comparison below covers one step
  // and would show a jump on landing.
  runUntilPast(glideStart + 300 - 1);
  EXPECT_EQ(m.autoScroll, AutoScroll::On);
  EXPECT_LT(std::fabs(contentY(*item) - lastGlideStep), 2) << "lands where the narration is";
  EXPECT_NEAR(contentY(*item), 20 - 0.02 * (now() - t0), 1e-3);
  // And on from there with the clock.
  frames(30);
  EXPECT_NEAR(contentY(*item), 20 - 0.02 * (now() - t0), 1e-3);
  EXPECT_FALSE(m.finished);
}

TEST_F(ScrollTextTest, TextHeldPastTheNarrationsEndGlidesToTheEndAndNoFurther) {
  auto item = make(tallItem("scene1.mp3"), "autoplay");
  give("scene1.mp3", 2010);
  item->reset();
  const double t0 = now();
  const float end = static_cast<float>(20 - item->pMovementParameters.toMove);
  runUntilPast(t0 + 1000);
  dragBy(*item, 50, false);
  runUntilPast(t0 + 3000);  // still held when the voice ends
  // While the finger holds the text, the end of the voice does not finish the scroll, and so
  // autoplay waits too.
  EXPECT_FALSE(item->pMovementParameters.finished);
  lift();
  float lowest = contentY(*item);
  for (int i = 0; i < 15; ++i) {
    frames();
    // The lowest place of each frame is kept, because an overshoot that was corrected later would
    // not show in the final position. Unlimited, the pace would have carried the text to about
    // -1174 by 3000 ms, well past the end at -780.
    lowest = std::min(lowest, contentY(*item));
  }
  EXPECT_FLOAT_EQ(lowest, end);
  EXPECT_FLOAT_EQ(contentY(*item), end);
  EXPECT_TRUE(item->pMovementParameters.finished);
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 2);
}

TEST_F(ScrollTextTest, AfterTheEndADragLeavesTheTextWhereTheReaderPutsIt) {
  auto item = make(tallItem("scene1.mp3"));
  give("scene1.mp3", 2010);
  item->reset();
  runUntilPast(now() + 2100);
  ASSERT_TRUE(item->pMovementParameters.finished);
  const float end = contentY(*item);
  // Here dragBy also lifts the finger. Since the scroll is finished there is no glide back, and
  // the button rises by 154 / 800 * 100 = 19.25 to 150.75.
  dragBy(*item, 100);
  frames(30);
  EXPECT_FLOAT_EQ(contentY(*item), end + 100);
  EXPECT_EQ(item->pMovementParameters.autoScroll, AutoScroll::Off);
  EXPECT_NEAR(item->pScrollBar->y(), 170 - 154.0 / 800 * 100, 1e-3);
}

TEST_F(ScrollTextTest, ReadByMyselfPlaysNothingAndTheButtonFollowsTheFinger) {
  auto item = make(tallItem("scene1.mp3"), "readbymyself");
  give("scene1.mp3", 40000);
  mixer->clearCalls();
  item->reset();
  for (const auto& call : mixer->calls()) EXPECT_EQ(call.find(" play "), std::string::npos) << call;
  frames(30);
  EXPECT_FLOAT_EQ(contentY(*item), 20);
  EXPECT_FLOAT_EQ(item->pScrollBar->y(), 16);

  // Each drag starts where the last one left the text; past either end the button stays put.
  struct Case {
    const char* name;
    float dy;
    double button;  // while the finger still holds the text
  } cases[] = {
      {"half way down", -400, 16 + 154.0 / 800 * 400},
      {"pulled past the end", -700, 170},
      {"pulled past the top", 1500, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dragBy(*item, c.dy, false);
    frames();
    EXPECT_NEAR(item->pScrollBar->y(), c.button, 1e-3);
    lift();
    runUntilPast(now() + 1000);  // any bounce back to an end is over
    EXPECT_EQ(item->pMovementParameters.autoScroll, AutoScroll::Off);
  }
  EXPECT_FLOAT_EQ(contentY(*item), 20);
  EXPECT_EQ(playsOnVoiceChannel(), 0);
}

TEST_F(ScrollTextTest, ScrollButtonRunsFromSixteenToOneHundredSeventy) {
  // The button's place is 16 plus 154 times the share scrolled, kept between 16 and 170. At -180
  // of 800, 200 units are scrolled, a quarter, giving 16 + 38.5 = 54.5. With nothing to move it
  // stays at 16, so no division by zero can reach the screen.
  struct Case {
    double contentY, toMove, button;
  } cases[] = {
      {20, 800, 16},  {-180, 800, 54.5}, {-780, 800, 170}, {-2000, 800, 170},
      {300, 800, 16}, {20, 0, 16},       {-100, -50, 16},  {-100, 0, 16},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ScrollTextItem::scrollButtonY(c.contentY, c.toMove), c.button)
        << c.contentY << " of " << c.toMove;
}

TEST_F(ScrollTextTest, ReadingTimeWithoutNarrationFollowsTheTextsLength) {
  // The rows fit 15 letters a second with a floor of 4000 ms: 90 letters take 6000 ms and 150 take
  // 10000. The "ñ" is two bytes in UTF-8, so counting bytes would give 151 and a longer time.
  struct Case {
    std::string text;
    double ms;
  } cases[] = {
      {"", 4000},
      {"Hi there.", 4000},
      {std::string(90, 'a'), 6000},
      {std::string(45, 'a') + " \n " + std::string(45, 'b'), 6000},  // spaces are not read
      {"ñ" + std::string(149, 'a'), 10000},                          // a letter is a letter
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(ScrollTextItem::readingTimeMs(c.text), c.ms) << c.text;
}

TEST_F(ScrollTextTest, WithoutAPaceTheTextStaysAndAutoplayStillMovesOnOnce) {
  enum class MovesOn { Never, WhenTheNarrationEnds, AfterTheReadingTime };
  struct Case {
    const char* name;
    std::string xml;
    // Zero differs from a negative value: a narration is then loaded but has no length, and the
    // item must treat it like a missing one.
    double narrationMs;  // < 0: none loaded
    const char* mode;
    MovesOn movesOn;
    const char* line;  // an expected console line, or none
  } cases[] = {
      {"fits the window, autoplay", itemXml("scene1.mp3", kShortText), 2010, "autoplay",
       MovesOn::WhenTheNarrationEnds, nullptr},
      {"fits the window, readit", itemXml("scene1.mp3", kShortText), 2010, "readit", MovesOn::Never,
       nullptr},
      {"no speech, autoplay", tallItem(""), -1, "autoplay", MovesOn::AfterTheReadingTime, nullptr},
      {"no speech, short text, autoplay", itemXml("", kShortText), -1, "autoplay",
       MovesOn::AfterTheReadingTime, nullptr},
      {"no speech, readit", tallItem(""), -1, "readit", MovesOn::Never, nullptr},
      {"narration missing, autoplay", tallItem("missing.mp3"), -1, "autoplay",
       MovesOn::AfterTheReadingTime, "[Scroll Text] - Error: narration not available: missing.mp3"},
      {"narration of no length, autoplay", tallItem("scene1.mp3"), 0, "autoplay",
       MovesOn::AfterTheReadingTime, "[Scroll Text] - Error: narration not available: scene1.mp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one book manager and one console capture, so both are put back before each
    // item is made.
    fabula::gBookManager->pCurrentScene = 1;
    lines.clear();
    auto item = make(c.xml, c.mode);
    if (c.narrationMs >= 0) give("scene1.mp3", c.narrationMs);
    item->reset();
    const double t0 = now();
    const auto& m = item->pMovementParameters;
    // Dividing by a missing or zero duration would give an infinite or undefined pace, which would
    // then spoil every position computed from it.
    EXPECT_TRUE(std::isfinite(m.pixelsPerMs));
    if (c.line) {
      EXPECT_TRUE(logged(c.line)) << (lines.empty() ? "" : lines.back());
    }
    // The short text has 13 letters, so its reading time is the floor of 4000 ms. In readit
    // nothing should happen, and 30 seconds is simply how long the test watches.
    const double movesOnAt = c.movesOn == MovesOn::WhenTheNarrationEnds ? c.narrationMs
                             : c.movesOn == MovesOn::AfterTheReadingTime
                                 ? ScrollTextItem::readingTimeMs(item->pParagraph->text())
                                 : 30000;
    // The margin of 40 ms is longer than one frame of 33.3 ms, so even after overshooting its mark
    // the clock is still short of the expected moment.
    runUntilPast(t0 + movesOnAt - 40);
    EXPECT_EQ(fabula::gBookManager->pCurrentScene, 1);
    EXPECT_FLOAT_EQ(contentY(*item), 20) << "the text does not move by itself";
    EXPECT_FLOAT_EQ(item->pScrollBar->y(), 16);
    runUntilPast(t0 + movesOnAt);
    const int next = c.movesOn == MovesOn::Never ? 1 : 2;
    EXPECT_EQ(fabula::gBookManager->pCurrentScene, next);

    // A long text stays where the reader drags it: there is no narration's place to go back
    // to. A text that fits has nowhere to go and comes back to rest.
    dragBy(*item, -50);
    const bool fits = m.toMove <= 0;
    // Read straight after the finger lifts, before any bounce back. A long text should be near 20
    // - 50 = -30, hence the bound of -29, while one that fits need only have left its rest
    // position.
    const float left = contentY(*item);
    runUntilPast(now() + 5000);
    EXPECT_EQ(fabula::gBookManager->pCurrentScene, next) << "moved on once only";
    EXPECT_FLOAT_EQ(contentY(*item), fits ? 20 : left);
    EXPECT_LT(left, fits ? 20.f : -29.f);
    EXPECT_FLOAT_EQ(item->pScrollBar->y(),
                    ScrollTextItem::scrollButtonY(contentY(*item), m.toMove));
    // Destroying the item takes its frame listener away, so it cannot move the scene on during the
    // next row.
    item->destroy();
  }
}

TEST_F(ScrollTextTest, StopSilencesTheNarrationAndEndsTheScrollForGood) {
  auto item = make(tallItem("scene1.mp3"), "autoplay");
  auto& m = item->pMovementParameters;
  give("scene1.mp3", 40000);
  item->reset();
  runUntilPast(now() + 5000);
  ASSERT_TRUE(mixer->isActive(3));

  // Stopped in the middle of the glide back after a drag: the glide does not restart it.
  dragBy(*item, 80);
  // The first frame after the lift begins the glide, so two frames land inside its 300 ms.
  frames(2);
  ASSERT_EQ(m.autoScroll, AutoScroll::Recovering);
  item->stop();
  EXPECT_FALSE(mixer->isActive(3));
  EXPECT_TRUE(m.finished);
  // 400 ms outlasts the glide. If stop had left it pending, it would have landed and set the state
  // to On.
  runUntilPast(now() + 400);
  EXPECT_EQ(m.autoScroll, AutoScroll::Off);
  const float rest = contentY(*item);
  // The narration was about 5 seconds in, so another 40 seconds passes the moment when it would
  // have ended and moved the scene on.
  runUntilPast(now() + 40000);
  EXPECT_FLOAT_EQ(contentY(*item), rest);
  dragBy(*item, 40);
  frames(10);
  EXPECT_FLOAT_EQ(contentY(*item), rest + 40);
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 1) << "a stopped text never moves the tale on";
}

TEST_F(ScrollTextTest, DestroyRemovesTheFrameStepAndTheVisualsButNotTheVoice) {
  auto item = make(tallItem("scene1.mp3"));
  give("scene1.mp3", 40000);
  const size_t before = engine::runtime().frameListeners().count();
  item->reset();
  item->reset();  // one registration however often it is reset
  EXPECT_EQ(engine::runtime().frameListeners().count(), before + 1);
  // Kept so the window can be asked whether it was removed once the item has dropped its own
  // pointer.
  auto window = item->pScrollView;
  item->destroy();
  EXPECT_EQ(engine::runtime().frameListeners().count(), before);
  EXPECT_EQ(root->numChildren(), 0u);
  EXPECT_TRUE(window->isRemoved());
  EXPECT_TRUE(mixer->isActive(3)) << "the tale view stops the sound when it goes";
  frames(5);
  // A second destroy must do nothing more, and a reset after it must not register the frame step
  // again, since the visuals it would move are gone.
  item->destroy();
  item->reset();
  EXPECT_EQ(engine::runtime().frameListeners().count(), before);
}
