// The animation item over virtual time with the shipped figure sheets: pass times from the
// frame rate, chaining to a next sequence, delayed and ignored plays, random loops, stop,
// the glow copy, where frame data is found, and the end of the item.
#include "app/core/booksystem/sceneitems/animationitem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/booksystem/scenelayer.h"
#include "app/util/xmlparser.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/runtime.h"

namespace fs = std::filesystem;
using fabula::AnimationItem;

namespace {

// The tale's dragon: 18 frames, 1-8 idle and 9-18 a yawn.
const std::string kSheets =
    "<spritesheets><spritesheet id=\"chispa\" image=\"scene1/chispa.png\" "
    "sheetdata=\"scene1/chispa\" /></spritesheets>";

// Builds the XML of an item whose id is always "fig" and which always declares the sheet "chispa".
// Both arguments go in as raw XML, so attrs needs its own quotes and sequences must hold complete
// elements.
std::string item(const std::string& attrs, const std::string& sequences) {
  return "<item type=\"animation\" id=\"fig\" " + attrs + ">" + kSheets + "<sequences>" +
         sequences + "</sequences></item>";
}

// No autoplay here, so the figure stands still until a test starts it. At the default 15 frames
// per second "idle" takes 8 / 15 s, about 533 ms a pass, and has no loop count, so it runs on
// until something replaces or stops it. "okdelayed" runs once in 667 ms, which is what lets the
// chaining tests see an end.
const std::string kFigure =
    item("",
         "<sequence name=\"idle\" sheet=\"chispa\" start=\"1\" framecount=\"8\" />"
         "<sequence name=\"okdelayed\" sheet=\"chispa\" start=\"9\" framecount=\"10\" "
         "loopcount=\"1\" />"
         "<sequence name=\"wave\" sheet=\"chispa\" start=\"3\" framecount=\"4\" "
         "loopcount=\"2\" loopdirection=\"bounce\" />");

// Drives real items on the runtime's virtual clock: make() builds one from XML under a stage
// group, frame() and waitMs() move time on, and lines collects what was logged so that tests can
// count messages. Time passes only through those steps, so the expected times are exact to the
// frame.
class Animation : public ::testing::Test {
 protected:
  // The runtime starts afresh and the random seed is fixed, so times and drawn delays repeat from
  // run to run. Output goes to a folder named after the test, emptied first, so documents left by
  // an earlier run can't be found. The resource folder is saved before it is replaced, because it
  // is global and TearDown has to put it back.
  void SetUp() override {
    engine::resetRuntime();
    engine::seedRandom(3);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = std::string(FABULA_TEST_OUT) + "/" + info->test_suite_name() + "." + info->name();
    fs::remove_all(root);
    savedResources = engine::folders().resourceDir();
    engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
    engine::folders().setDocumentsDir(root + "/docs");
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
    stage = engine::Group::create();
  }
  // The item goes first, while the runtime that holds its timers and tweens is still as the test
  // left it. The log sink captures this fixture, so it must be replaced before the fixture is
  // gone.
  void TearDown() override {
    if (anim) anim->destroy();
    anim.reset();
    stage.reset();
    engine::setLogSink({});
    engine::resetRuntime();
    engine::folders().setResourceDir(savedResources);
  }
  // Builds the first item element in xml and puts its group on the stage. The result is only
  // returned: the caller stores it in anim, and the tests that build several items destroy the
  // previous one first, so that its timers don't run on beside the new one's.
  std::shared_ptr<AnimationItem> make(const std::string& xml) {
    auto doc = fabula::XMLParser().ParseXmlText(xml);
    EXPECT_TRUE(doc) << doc.error;
    element = doc.document->child("item")[0];
    auto a = std::make_shared<AnimationItem>();
    auto group = a->build("fig", element, "library/chispa/", engine::Folder::Resource, nullptr);
    stage->insert(group);
    return a;
  }
  double now() const { return engine::runtime().clock().nowMs(); }
  void frame() { engine::runtime().advanceFrame(); }
  // Time moves in whole frames, so the wait ends on the first frame at or after the requested time
  // and may overshoot by almost one frame. The small tolerance keeps rounding in the summed clock
  // from adding a frame when ms is an exact number of frames.
  void waitMs(double ms) {
    const double end = now() + ms;
    while (now() + 1e-6 < end) frame();
  }
  // Times at which the figure went from not playing to playing, over ms.
  std::vector<double> starts(double ms) {
    // Samples once per frame and notes only changes from still to playing, as absolute clock
    // times. A sequence that replaces another while the sprite plays is not counted, so callers
    // use sequences that end, or stop the sprite first.
    std::vector<double> out;
    bool was = anim->pMainSprite->isPlaying();
    const double end = now() + ms;
    while (now() + 1e-6 < end) {
      frame();
      const bool is = anim->pMainSprite->isPlaying();
      if (is && !was) out.push_back(now());
      was = is;
    }
    return out;
  }

  std::shared_ptr<AnimationItem> anim;
  fabula::XmlNodePtr element;
  engine::GroupPtr stage;
  // Everything logged since SetUp or the last clear(); tests clear it just before the step whose
  // messages they count.
  std::vector<std::string> lines;
  std::string root, savedResources;
};

TEST_F(Animation, PassTimeFollowsTheFrameRate) {
  struct Case {
    const char* attrs;
    // Time of one pass over 12 frames: 12 / 24 s is 500 ms, and 12 / 15 s is 800 ms. A rate that
    // is no number falls back to 15, like a missing one.
    double fps, passMs;
  } cases[] = {{"framessecond=\"24\"", 24, 500}, {"", 15, 800}, {"framessecond=\"fast\"", 15, 800}};
  for (const auto& c : cases) {
    anim = make(
        item(c.attrs, "<sequence name=\"s\" sheet=\"chispa\" start=\"1\" framecount=\"12\" />"));
    EXPECT_DOUBLE_EQ(anim->pFramesSecond, c.fps) << c.attrs;
    // Parsed on its own and given straight to createSequence(), with values that differ from the
    // item's own sequence. The time stays that of a single pass: neither the loop count of 3 nor
    // the bounce lengthens it.
    auto doc = fabula::XMLParser().ParseXmlText(
        "<sequence name=\"s\" sheet=\"chispa\" start=\"2\" framecount=\"12\" "
        "loopcount=\"3\" loopdirection=\"bounce\" />");
    auto s = anim->createSequence(*doc.document->child("sequence")[0]);
    EXPECT_DOUBLE_EQ(s.time, c.passMs) << c.attrs;
    EXPECT_EQ(s.start, 2);
    EXPECT_EQ(s.count, 12);
    EXPECT_EQ(s.loopCount, 3);
    EXPECT_EQ(s.loopDirection, engine::LoopDirection::Bounce);
    // The sheet is found by its id and must be the very object the item loaded, not a second copy.
    EXPECT_EQ(s.sheet, anim->pImageSheets.at("chispa"));
    anim->destroy();
  }
  // Zero frames per second would never end a pass: the default, with one line.
  lines.clear();
  anim = make(item("framessecond=\"0\"",
                   "<sequence name=\"s\" sheet=\"chispa\" start=\"1\" framecount=\"12\" />"));
  EXPECT_DOUBLE_EQ(anim->pFramesSecond, 15);
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(Animation, BuildsTheSpriteShowingTheFirstSequenceUntilStarted) {
  anim = make(kFigure);
  ASSERT_TRUE(anim->pMainSprite);
  EXPECT_FALSE(anim->pEffectSprite);
  EXPECT_EQ(anim->pType, "animation");
  EXPECT_EQ(anim->pId, "fig");
  EXPECT_EQ(anim->pImageSheetList.size(), 1u);
  EXPECT_EQ(anim->pDefaultImageSheet, anim->pImageSheets.at("chispa"));
  EXPECT_EQ(anim->pMainSprite->sequence(), "idle");
  EXPECT_FALSE(anim->pMainSprite->isPlaying());
  EXPECT_EQ(anim->pMainSprite->blendMode(), engine::BlendMode::Normal);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(lines.empty()) << lines.front();

  anim->destroy();
  anim = make(item("autoplay=\"wave\" blend=\"add\"",
                   "<sequence name=\"idle\" sheet=\"chispa\" start=\"1\" framecount=\"8\" />"
                   "<sequence name=\"wave\" sheet=\"chispa\" start=\"3\" framecount=\"4\" />"));
  EXPECT_EQ(anim->pMainSprite->sequence(), "wave");
  EXPECT_TRUE(anim->pMainSprite->isPlaying());
  EXPECT_EQ(anim->pMainSprite->blendMode(), engine::BlendMode::Add);
}

TEST_F(Animation, ChainsOnceToTheNextSequence) {
  anim = make(kFigure);
  // 10 frames at 15 per second: one pass of 666.7 ms, then "idle" for good.
  anim->playAnimation({"okdelayed", "", "idle"});
  EXPECT_EQ(anim->pMainSprite->sequence(), "okdelayed");
  EXPECT_EQ(anim->pNextSequence, "idle");
  // 600 ms is before the end of the pass at 666.7 ms, and the 100 ms that follow go past it.
  waitMs(600);
  EXPECT_EQ(anim->pMainSprite->sequence(), "okdelayed");
  waitMs(100);
  EXPECT_EQ(anim->pMainSprite->sequence(), "idle");
  EXPECT_TRUE(anim->pMainSprite->isPlaying());
  EXPECT_FALSE(anim->pNextSequence);
  // Long enough for many passes of "idle": the chained name was used up by the change, so nothing
  // else follows.
  waitMs(5000);
  EXPECT_EQ(anim->pMainSprite->sequence(), "idle");
  EXPECT_TRUE(anim->pMainSprite->isPlaying());

  // A new start replaces the chained sequence.
  anim->startAnimation("okdelayed", "wave");
  // Unlike playAnimation(), startAnimation() takes effect while another sequence plays. The second
  // call names no next sequence and so clears "wave"; after the single pass of 667 ms the sprite
  // stays on "okdelayed", still.
  anim->startAnimation("okdelayed");
  waitMs(1000);
  EXPECT_EQ(anim->pMainSprite->sequence(), "okdelayed");
  EXPECT_FALSE(anim->pMainSprite->isPlaying());
}

TEST_F(Animation, PlayIsIgnoredWhilePlayingAndAcceptedAfterStop) {
  anim = make(kFigure);
  anim->playAnimation({"idle"});
  // Dropped, not queued: "idle" is playing, and after the stop below nothing starts until it is
  // asked for again.
  anim->playAnimation({"okdelayed"});
  EXPECT_EQ(anim->pMainSprite->sequence(), "idle");
  anim->stopAnimation();
  EXPECT_FALSE(anim->pMainSprite->isPlaying());
  anim->playAnimation({"okdelayed"});
  EXPECT_EQ(anim->pMainSprite->sequence(), "okdelayed");
  EXPECT_TRUE(anim->pMainSprite->isPlaying());
  // Frames count within the sequence, so the first one is 1 although it is frame 9 of the sheet.
  EXPECT_EQ(anim->pMainSprite->frame(), 1);
}

TEST_F(Animation, DelayedPlaysAllHappen) {
  anim = make(kFigure);
  anim->playAnimation({"okdelayed", "1000", "idle"});
  waitMs(500);
  EXPECT_FALSE(anim->pMainSprite->isPlaying());
  // Still not playing, so a second delayed play is accepted as well.
  anim->playAnimation({"wave", "1000"});
  // A frame lasts 33.3 ms, so this ends at 966.7 ms, the last frame before the first start is due.
  waitMs(466);
  EXPECT_FALSE(anim->pMainSprite->isPlaying());
  waitMs(34);  // 1000 ms after the first request
  EXPECT_EQ(anim->pMainSprite->sequence(), "okdelayed");
  // The second start comes while "okdelayed" still has part of its 667 ms to run. Whether the
  // sprite plays is checked when a play is requested, not when its delay ends, so "wave" takes
  // over, and having no next sequence it also drops the chained "idle".
  waitMs(500);  // 1000 ms after the second one
  EXPECT_EQ(anim->pMainSprite->sequence(), "wave");
  EXPECT_FALSE(anim->pNextSequence);
}

TEST_F(Animation, RandomLoopRepeatsAtOnePeriodDrawnPerRequest) {
  anim = make(kFigure);
  anim->playAnimationRandomLoop({"okdelayed", "3000", "3000"});
  // Equal limits leave a period of exactly 3000 ms. The first start comes after one full period,
  // so 9100 ms holds those at 3000, 6000 and 9000. 3000 ms is a whole 90 frames, hence the tight
  // tolerance, and the pass of 667 ms ends well before the next start, so each one is seen.
  auto t = starts(9100);
  EXPECT_EQ(t.size(), 3u);
  for (size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], 3000.0 * (i + 1), 1e-6);
  anim->destroy();

  std::vector<double> periods;
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    engine::seedRandom(seed);
    anim = make(kFigure);
    anim->playAnimationRandomLoop({"okdelayed", "2000", "5000"});
    // Even with the longest period of 5000 ms, starts at about 5000, 10000 and 15000 ms fit in,
    // which gives at least two gaps to compare.
    auto s = starts(16000);
    ASSERT_GE(s.size(), 3u) << seed;
    // The clock runs on from one seed to the next, so the first start is measured from the
    // beginning of this window, which is when the loop was requested.
    const double d = s[0] - (now() - 16000);
    // A frame falls exactly on 2000 ms, so this bound rules out a start at the shortest delay
    // itself.
    EXPECT_GT(d, 2001 - 1e-6) << seed;
    EXPECT_LT(d, 5000 + engine::kFrameMs) << seed;  // timers fire on frames
    // One draw serves the whole loop, so each gap equals the first delay, give or take the one
    // frame that rounding to frames can cost.
    for (size_t i = 1; i < s.size(); ++i)
      EXPECT_NEAR(s[i] - s[i - 1], d, engine::kFrameMs + 1e-6) << seed;
    periods.push_back(d);
    anim->destroy();
  }
  // Drawn, not fixed at either end.
  std::sort(periods.begin(), periods.end());
  // The spread over the four seeds must be more than a frame, or rounding alone could explain it.
  EXPECT_LT(periods.front() + engine::kFrameMs, periods.back());
}

TEST_F(Animation, RandomLoopChainsAndAStopHoldsOnlyUntilTheNextTick) {
  anim = make(kFigure);
  anim->playAnimationRandomLoop({"okdelayed", "", "3000", "idle"});
  waitMs(3000);
  EXPECT_EQ(anim->pMainSprite->sequence(), "okdelayed");
  // Now 3700 ms: the pass begun at 3000 ms ended at 3667 ms and handed over to "idle".
  waitMs(700);
  EXPECT_EQ(anim->pMainSprite->sequence(), "idle");
  // Stops the sprite but leaves the loop's timer alone, so the figure is still at 5700 ms and
  // moves again at 6000 ms.
  anim->stopAnimation();
  waitMs(2000);
  EXPECT_FALSE(anim->pMainSprite->isPlaying());
  waitMs(300);  // the tick at 6000 ms
  EXPECT_TRUE(anim->pMainSprite->isPlaying());
  EXPECT_EQ(anim->pMainSprite->sequence(), "okdelayed");

  // A new loop replaces the old one: only one rhythm runs.
  anim->playAnimationRandomLoop({"wave", "1000", "1000"});
  // Puts the sprite at rest so that the first start counts as a change. The new loop starts it
  // 1000, 2000 and 3000 ms after the request; the fourth start lies beyond the 3100 ms.
  anim->stopAnimation();
  auto s = starts(3100);
  EXPECT_EQ(s.size(), 3u);
}

TEST_F(Animation, GlowCopyFollowsTheFigureAndPulses) {
  anim = make(item("effect=\"animatedglow\" autoplay=\"idle\"",
                   "<sequence name=\"idle\" sheet=\"chispa\" start=\"1\" framecount=\"8\" />"
                   "<sequence name=\"wave\" sheet=\"chispa\" start=\"3\" framecount=\"4\" "
                   "loopdirection=\"bounce\" />"));
  ASSERT_TRUE(anim->pEffectSprite);
  ASSERT_EQ(anim->pGroup->numChildren(), 2u);
  EXPECT_EQ(anim->pGroup->child(1), anim->pEffectSprite);  // above the figure
  EXPECT_EQ(anim->pEffectSprite->blendMode(), engine::BlendMode::Add);
  EXPECT_FLOAT_EQ(anim->pEffectSprite->alpha(), 0);
  // 45 frames are 1.5 s. The change to "wave" in the middle is checked before another frame
  // passes, so the copy has to switch together with the figure and not one frame later. The pulse
  // goes on through the change.
  for (int i = 0; i < 45; ++i) {
    frame();
    if (i == 20) anim->startAnimation("wave");
    EXPECT_EQ(anim->pEffectSprite->sequence(), anim->pMainSprite->sequence());
    EXPECT_EQ(anim->pEffectSprite->frame(), anim->pMainSprite->frame());
  }
  // 1.5 s in: half way back down from 0.5.
  EXPECT_NEAR(anim->pEffectSprite->alpha(), 0.25, 0.02);
  // The glow rises from 0 to 0.5 in one second and falls back in the next, so it is 0 at 2 s and
  // 0.5 again at 3 s. On average it moves 0.5 / 30, about 0.017, per frame, which the tolerance
  // covers.
  waitMs(500);
  EXPECT_NEAR(anim->pEffectSprite->alpha(), 0, 0.02);
  waitMs(1000);
  EXPECT_NEAR(anim->pEffectSprite->alpha(), 0.5, 0.02);
  anim->stopAnimation();
  EXPECT_FALSE(anim->pEffectSprite->isPlaying());
  EXPECT_FALSE(anim->pMainSprite->isPlaying());
}

TEST_F(Animation, FrameDataFromTheResourcesFirstThenTheDocuments) {
  // A two-frame sheet in the documents, under the shipped name and under a name of its own.
  const std::string json =
      R"({"frames":[{"filename":"a","frame":{"x":0,"y":0,"w":10,"h":10},"rotated":false,"trimmed":false,)"
      R"("spriteSourceSize":{"x":0,"y":0,"w":10,"h":10},"sourceSize":{"w":10,"h":10}},)"
      R"({"filename":"b","frame":{"x":10,"y":0,"w":10,"h":10},"rotated":false,"trimmed":false,)"
      R"("spriteSourceSize":{"x":0,"y":0,"w":10,"h":10},"sourceSize":{"w":10,"h":10}}],)"
      R"("meta":{"image":"x.png","size":{"w":20,"h":10},"scale":"1"}})";
  for (const char* name : {"scene1/chispa.json", "own/fig.json"}) {
    fs::create_directories(root + "/docs/library/chispa/" + fs::path(name).parent_path().string());
    // The temporary stream closes at the end of the statement, so the file is complete before an
    // item reads it.
    std::ofstream(root + "/docs/library/chispa/" + name) << json;
  }
  anim = make(kFigure);
  // 18 frames is the shipped sheet; 2 would mean that the documents' file of the same name had
  // been taken.
  EXPECT_EQ(anim->pDefaultImageSheet->frameCount(), 18u);
  anim->destroy();

  // Only the frame data is in the documents here. The image was never written there, so the two
  // parts of one sheet may come from different folders.
  anim = make(
      "<item type=\"animation\"><spritesheets><spritesheet id=\"own\" image=\"scene1/chispa.png\" "
      "sheetdata=\"own/fig\" /></spritesheets><sequences><sequence name=\"s\" sheet=\"own\" "
      "start=\"1\" "
      "framecount=\"2\" /></sequences></item>");
  ASSERT_TRUE(anim->pDefaultImageSheet);
  EXPECT_EQ(anim->pDefaultImageSheet->frameCount(), 2u);
}

TEST_F(Animation, MissingSheetsAndUnknownNames) {
  anim = make(
      "<item type=\"animation\"><spritesheets><spritesheet id=\"x\" image=\"none.png\" "
      "sheetdata=\"none\" "
      "/></spritesheets><sequences><sequence name=\"s\" sheet=\"x\" start=\"1\" framecount=\"2\" />"
      "</sequences></item>");
  EXPECT_FALSE(anim->pMainSprite);
  EXPECT_EQ(anim->pGroup->numChildren(), 0u);
  EXPECT_FALSE(lines.empty());
  // Without a sprite each of these calls must do nothing, and the wait outlasts the longest delay
  // of 200 ms so that a timer, if one was set, would fire while the item still exists.
  anim->playAnimation({"s"});
  anim->playAnimationRandomLoop({"s", "100", "200"});
  anim->stopAnimation();
  waitMs(500);
  anim->destroy();

  // A name that is no sequence goes to the sprite as it is; the item adds nothing.
  anim = make(kFigure);
  lines.clear();
  anim->startAnimation("nothing");
  // Fatal on failure, because the next line reads the first entry.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("nothing"), std::string::npos);
  anim->startAnimation("");
  EXPECT_EQ(lines.size(), 1u);
  lines.clear();
  anim->playAnimationRandomLoop({"idle", "100"});
  EXPECT_EQ(lines.size(), 1u);  // no longest delay
}

TEST_F(Animation, DestroyEndsTimersAndLateStartsDoNothing) {
  anim = make(item("effect=\"animatedglow\"",
                   "<sequence name=\"idle\" sheet=\"chispa\" start=\"1\" framecount=\"8\" />"));
  // The item lets go of its group in destroy(), so the test keeps its own pointer to see that the
  // group was removed.
  auto group = anim->pDisplayGroup;
  // Two delayed starts and a loop are pending together when the item is destroyed, along with the
  // glow's pulse.
  anim->playAnimation({"idle", "500"});
  anim->playAnimation({"idle", "800"});
  anim->playAnimationRandomLoop({"idle", "100", "300"});
  anim->destroy();
  EXPECT_FALSE(anim->pMainSprite);
  EXPECT_FALSE(anim->pEffectSprite);
  EXPECT_FALSE(anim->pDisplayGroup);
  EXPECT_TRUE(anim->pImageSheets.empty());
  EXPECT_TRUE(group->isRemoved());
  EXPECT_LE(engine::runtime().timers().count(),
            1u);  // the earlier delayed start, which finds nothing
  // Past both delayed starts and many periods of the loop: whatever was still pending has fired by
  // now and must not have set anything new.
  waitMs(3000);
  EXPECT_EQ(engine::runtime().timers().count(), 0u);
  EXPECT_EQ(engine::runtime().tweens().count(), 0u);
  anim->destroy();  // twice: harmless
}

TEST_F(Animation, TheSceneLayerBuildsIt) {
  auto doc = fabula::XMLParser().ParseXmlText("<layer>" + kFigure + "</layer>");
  fabula::SceneLayer layer;
  layer.build(*doc.document->child("layer")[0], "s", nullptr, "library/chispa/",
              engine::Folder::Resource);
  auto found = layer.getItemById("fig");
  ASSERT_TRUE(found);
  // Shares ownership of the item, so it can still be examined after the layer has destroyed it.
  auto a = std::dynamic_pointer_cast<AnimationItem>(found->item);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->pMainSprite);
  layer.destroy();
  EXPECT_FALSE(a->pMainSprite);
}

// The figure's group has no anchor of its own: whatever anchor the description gives, the
// sprite's centre stays on the item's position, as a button's does.
TEST_F(Animation, AnchorsLeaveTheFigureCentredOnItsPosition) {
  for (const char* anchors :
       {"", "anchorx=\"0\" anchory=\"0\"", "anchorx=\"1\" anchory=\"0.25\""}) {
    SCOPED_TRACE(anchors);
    auto doc = fabula::XMLParser().ParseXmlText(
        "<layer>" +
        item(std::string("left=\"300\" top=\"400\" ") + anchors,
             "<sequence name=\"idle\" sheet=\"chispa\" start=\"1\" framecount=\"8\" />") +
        "</layer>");
    fabula::SceneLayer layer;
    auto group = layer.build(*doc.document->child("layer")[0], "s", nullptr, "library/chispa/",
                             engine::Folder::Resource);
    auto a = std::dynamic_pointer_cast<AnimationItem>(layer.getItemById("fig")->item);
    ASSERT_TRUE(a && a->pMainSprite);
    // These bounds are in content coordinates. Taking off the layer group's own position leaves
    // the centre relative to the layer, to be compared with left and top.
    const auto b = a->pMainSprite->contentBounds();
    // Makes sure that a real image is measured and not an empty box.
    ASSERT_GT(b.xMax - b.xMin, 1);
    EXPECT_NEAR((b.xMin + b.xMax) / 2 - group->x(), 300, 0.5);
    EXPECT_NEAR((b.yMin + b.yMax) / 2 - group->y(), 400, 0.5);
    layer.destroy();
  }
}

}  // namespace

// Sequence numbers and the frame rate read from the description: extreme values (that once
// reached an int or a pass time unchecked) give the default with one line each.
TEST_F(Animation, ExtremeSequenceNumbersGiveTheDefaultAndOneLine) {
  // One bad attribute for each case and the values expected from it: the start falls back to 1,
  // the frame count to 1 and the loop count to 0, while the other attributes keep what they were
  // given.
  struct Case {
    const char* attr;
    int start, count, loopCount;
  } cases[] = {
      {"start=\"1e300\"", 1, 12, 0},
      {"start=\"-4\"", 1, 12, 0},
      {"framecount=\"3e9\"", 1, 1, 0},
      {"framecount=\"-12\"", 1, 1, 0},
      {"loopcount=\"1e10\"", 1, 12, 0},
      {"loopcount=\"-1\"", 1, 12, 0},
      {"loopcount=\"0x7FFFFFFFFF\"", 1, 12, 0},
  };
  anim = make(kFigure);
  for (const auto& c : cases) {
    std::string attrs = c.attr;
    // rfind with position 0 tests only whether the text begins with the name. The attributes not
    // under test get valid values, so the single logged line can come only from the bad one:
    // loopcount="-1" becomes loopcount="-1" start="1" framecount="12" and gives 1, 12, 0.
    if (attrs.rfind("start", 0) != 0) attrs += " start=\"1\"";
    if (attrs.rfind("framecount", 0) != 0) attrs += " framecount=\"12\"";
    auto doc =
        fabula::XMLParser().ParseXmlText("<sequence name=\"s\" sheet=\"chispa\" " + attrs + " />");
    lines.clear();
    auto s = anim->createSequence(*doc.document->child("sequence")[0]);
    EXPECT_EQ(s.start, c.start) << c.attr;
    EXPECT_EQ(s.count, c.count) << c.attr;
    EXPECT_EQ(s.loopCount, c.loopCount) << c.attr;
    EXPECT_EQ(lines.size(), 1u) << c.attr;
  }
  anim->destroy();
  // A rate of 1e300 is a valid double, but 12 frames at that rate would make a pass of practically
  // no time. The second value is one long hexadecimal number, split over several literals that the
  // compiler joins.
  for (const char* fps :
       {"framessecond=\"1e300\"",
        "framessecond=\"0x"
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
        "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
        "FFFFFFFFFFFFFFFFFFFFF\""}) {
    lines.clear();
    anim =
        make(item(fps, "<sequence name=\"s\" sheet=\"chispa\" start=\"1\" framecount=\"12\" />"));
    EXPECT_DOUBLE_EQ(anim->pFramesSecond, 15) << fps;
    EXPECT_EQ(lines.size(), 1u) << fps;
    anim->destroy();
  }
  anim.reset();
}
