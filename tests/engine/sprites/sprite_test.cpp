// Sprites over virtual time: the order and timing of began/next/loop/ended for forward and
// bounce sequences, pause and resume, setSequence and setFrame, sequences from two sheets,
// chaining from the "ended" event, and the sprite as an ordinary display object.
#include "engine/sprites/sprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/display/imagesheet.h"
#include "engine/runtime/runtime.h"

using namespace engine;

namespace {
SpriteSequence seq(std::string name, int start, int count, double time, int loops = 0,
                   LoopDirection dir = LoopDirection::Forward, ImageSheetPtr sheet = nullptr) {
  SpriteSequence q;
  q.name = std::move(name);
  q.start = start;
  q.count = count;
  q.time = time;
  q.loopCount = loops;
  q.loopDirection = dir;
  q.sheet = std::move(sheet);
  return q;
}
const std::string kFixtures = std::string(FABULA_SOURCE_DIR) + "/tests/engine/sprites/fixtures";

class SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRuntime();
    stars = ImageSheet::load(kFixtures + "/stars.json");  // four 64×64 frames
    shapes = ImageSheet::load(kFixtures + "/shapes-hash.json");
    ASSERT_TRUE(stars && shapes);
    setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    setLogSink(nullptr);
    resetRuntime();
  }
  SpritePtr make(std::vector<SpriteSequence> seqs) {
    auto s = Sprite::create(stars, std::move(seqs));
    s->setListener([this](const SpriteEvent& e) {
      events.push_back(e.phase + ":" + std::to_string(e.frame) + "@" +
                       std::to_string(int(runtime().clock().nowMs() + 0.5)));
    });
    return s;
  }
  void runFor(double ms) {
    const double end = runtime().clock().nowMs() + ms - 1e-6;
    while (runtime().clock().nowMs() < end) runtime().advanceFrame();
  }
  ImageSheetPtr stars, shapes;
  std::vector<std::string> events, lines;
};
}  // namespace

TEST_F(SpriteTest, EventsInOrderOverVirtualTime) {
  struct Case {
    const char* what;
    LoopDirection dir;
    int loops;
    std::vector<std::string> want;
  } cases[] = {
      // 4 frames in 400 ms: a frame every 100 ms (every third frame at 30 fps).
      {"forward twice",
       LoopDirection::Forward,
       2,
       {"began:1@0", "next:2@100", "next:3@200", "next:4@300", "loop:1@400", "next:2@500",
        "next:3@600", "next:4@700", "ended:4@800"}},
      {"bounce three passes",
       LoopDirection::Bounce,
       3,
       {"began:1@0", "next:2@100", "next:3@200", "next:4@300", "loop:4@400", "next:3@500",
        "next:2@600", "next:1@700", "loop:1@800", "next:2@900", "next:3@1000", "next:4@1100",
        "ended:4@1200"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetRuntime();
    events.clear();
    auto s = make({seq("spin", 1, 4, 400, c.loops, c.dir)});
    s->play();
    EXPECT_TRUE(s->isPlaying());
    runFor(2000);
    EXPECT_EQ(events, c.want);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->frame(), 4);
  }
}

TEST_F(SpriteTest, ForeverLoopsUntilPausedAndResumesWhereItStood) {
  auto s = make({seq("spin", 1, 4, 400)});
  s->play();
  runFor(2500);  // six passes and a bit: never ended
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(std::count(events.begin(), events.end(), std::string("loop:1@2000")), 1);
  EXPECT_EQ(s->frame(), 2);
  s->pause();
  events.clear();
  runFor(1000);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(s->frame(), 2);
  s->play();
  runFor(200);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "began:2@3500");
  EXPECT_EQ(events[1], "next:3@3600");  // frame 2 had just begun when it was paused
}

TEST_F(SpriteTest, SetSequenceSetFrameAndSeveralSheets) {
  auto s = make({seq("stars", 2, 3, 300, 1), seq("tall", shapes->frameIndex("tall.png"), 1, 0, 0,
                                                 LoopDirection::Forward, shapes)});
  // The first frame of the first sequence shows before anything plays.
  EXPECT_EQ(s->currentSheetFrame()->name, "star2.png");
  EXPECT_FLOAT_EQ(s->width(), 64);
  s->setSequence("tall");
  EXPECT_EQ(s->currentSheet(), shapes);
  EXPECT_FLOAT_EQ(s->width(), 10);
  EXPECT_FLOAT_EQ(s->height(), 60);

  lines.clear();
  s->setSequence("nonesuch");
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(s->sequence(), "tall");

  s->setSequence("stars");
  s->setFrame(3);
  EXPECT_EQ(s->currentSheetFrame()->name, "star4.png");
  s->play();
  runFor(200);
  EXPECT_EQ(events, (std::vector<std::string>{"began:3@0", "ended:3@100"}));
  // Playing an ended sequence plays it again from the start.
  events.clear();
  s->play();
  runFor(400);
  EXPECT_EQ(events.front(), "began:1@200");
  EXPECT_EQ(events.back(), "ended:3@500");
}

TEST_F(SpriteTest, EndedListenerCanChainTheNextSequence) {
  auto s = Sprite::create(stars, {seq("ok", 1, 2, 200, 1), seq("idle", 3, 2, 200)});
  std::weak_ptr<Sprite> weak = s;
  std::vector<std::string> seen;
  s->setListener([&, weak](const SpriteEvent& e) {
    seen.push_back(e.sequence + ":" + e.phase);
    if (e.phase == "ended" && e.sequence == "ok") {
      auto me = weak.lock();
      me->setSequence("idle");
      me->play();
    }
  });
  s->play();
  runFor(500);
  EXPECT_EQ(seen, (std::vector<std::string>{"ok:began", "ok:next", "ok:ended", "idle:began",
                                            "idle:next", "idle:loop", "idle:next"}));
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(s->sequence(), "idle");
}

TEST_F(SpriteTest, IsADisplayObjectLikeAnyOther) {
  auto root = Group::create();
  auto s = make({seq("spin", 1, 4, 400)});
  root->insert(s);
  s->setPosition(100, 100);  // anchored at its centre by default
  EXPECT_TRUE(s->containsContentPoint(70, 130));
  EXPECT_FALSE(s->containsContentPoint(140, 100));
  s->setAnchor(0, 0);
  EXPECT_TRUE(s->containsContentPoint(140, 100));
  s->play();
  runFor(100);
  // Removed from the tree: it stops, and its listener is not called again.
  s->removeSelf();
  events.clear();
  runFor(500);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(s->isPlaying());
}
