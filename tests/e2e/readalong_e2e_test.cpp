// Read-along end to end on the headless device with the real tale: the speed chosen in the
// reading options, the first scene read in "readit" in English with the sentence being heard
// lit at three moments (a screenshot of each, on a phone, a tablet and a tall phone, at the
// slow and the fast speed), and a tapped sentence read again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/sceneitems/scrolltextitem.h"
#include "app/core/booksystem/scenelayer.h"
#include "app/core/booksystem/scenes/bookscene.h"
#include "app_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::App;

// Each test launches the app through startReading, which leaves the tale's first scene on screen,
// then takes the scrolling text from text() and compares its lit sentence with the narration's
// timings, on the clock that app->now() gives.
class ReadAlongEndToEnd : public ::testing::Test {
 protected:
  // The app is destroyed before the folders are restored. Left to the destructors, kept would go
  // first, because it is declared after app.
  void TearDown() override {
    app.reset();
    kept.restore();
  }
  std::string current() { return app->scenes().getSceneName("current"); }
  std::string overlay() { return app->scenes().getSceneName("overlay"); }
  bool settled() { return !app->scenes().isTransitioning() && !app->scenes().hasPending(); }

  // The choice screen's cover, the speed pill, "read it to me": the first scene on screen.
  void startReading(int w, int h, const std::string& pill, const std::string& out) {
    // Clearing the folder keeps screenshots and saved settings of an earlier run out of this one.
    fs::remove_all(out);
    fs::create_directories(out + "/documents");
    app = std::make_unique<App>(w, h, out + "/documents", out,
                                std::string(FABULA_SOURCE_DIR) + "/assets");
    ASSERT_TRUE(app->started);
    ASSERT_TRUE(app->runUntil([&] { return current() == "choosepuzzle" && settled(); }, 8000));
    ASSERT_TRUE(app->tapNamed("cover"));
    ASSERT_TRUE(app->runUntil([&] { return overlay() == "readbookpopup" && settled(); }, 2000));
    app->harness->wait(1300);
    ASSERT_TRUE(app->tapNamed(pill));
    ASSERT_TRUE(app->tapNamed("readittome"));
    ASSERT_TRUE(app->runUntil(
        [&] {
          return current() == "bookscene" && fabula::gBookManager->pCurrentScene == 1 && settled();
        },
        4000));
  }
  // Null when the scene is absent, no layer holds "text1" or that item is of another type, so
  // callers assert the result before using it.
  std::shared_ptr<fabula::ScrollTextItem> text() {
    auto view = app->scene<fabula::BookScene>("bookscene");
    if (!view) return nullptr;
    for (const auto& layer : view->layers())
      if (auto found = layer->getItemById("text1"))
        return std::dynamic_pointer_cast<fabula::ScrollTextItem>(found->item);
    return nullptr;
  }

  std::unique_ptr<App> app;
  e2e::KeptFolders kept;
};

}  // namespace

TEST_F(ReadAlongEndToEnd, TheSentenceHeardIsLitOnEveryScreenAtBothSpeeds) {
  const struct { int w, h; } devices[] = {{750, 1334}, {1536, 2048}, {1125, 2436}};
  const std::pair<const char*, double> speeds[] = {{"speedslow", 0.75}, {"speedfast", 1.25}};
  for (const auto& d : devices)
    for (const auto& [pill, speed] : speeds) {
      const std::string name =
          std::to_string(d.w) + "x" + std::to_string(d.h) + "_" + (speed < 1 ? "slow" : "fast");
      SCOPED_TRACE(name);
      const std::string out = std::string(FABULA_TEST_OUT) + "/readalong_" + name;
      startReading(d.w, d.h, pill, out);
      // A failed ASSERT inside startReading returns only from that helper, so the test has to stop
      // itself here.
      if (HasFatalFailure()) return;
      EXPECT_EQ(fabula::gConfig->getVoiceSpeed(), speed);
      EXPECT_EQ(fabula::gConfig->getTextLanguage(), fabula::gConfig->getVoiceLanguage());
      auto item = text();
      ASSERT_TRUE(item && item->readsAlong());
      const auto& timings = item->pTimings;
      // The loop below indexes sentences 0 to 2, so fewer than three must end the test.
      ASSERT_GE(timings->sentences.size(), 3u);
      const double begun = item->pMovementParameters.initialTime;
      // Timings are in narration time and the movement runs in clock time: 6000 ms of narration
      // take 8000 ms at 0.75 and 4800 ms at 1.25.
      EXPECT_NEAR(item->pMovementParameters.duration, timings->durationMs / speed, 60);
      // Halfway through each of the first three sentences, at the narration's speed.
      for (size_t s = 0; s < 3; ++s) {
        const auto& sentence = timings->sentences[s];
        // A sentence from 2000 to 4000 ms has its middle at 3000, which is heard 4000 ms after
        // begun at 0.75 and 2400 ms after it at 1.25. The middle leaves the most room for frame
        // steps on either side.
        const double at = begun + (sentence.startMs + sentence.endMs) / 2 / speed;
        ASSERT_TRUE(app->runUntil([&] { return app->now() >= at; }, 30000));
        EXPECT_EQ(item->pLitSentence, s);
        app->shot(out + "/sentence" + std::to_string(s + 1) + ".png");
      }
      // Without this, the assignment in startReading would build the next App while the old one
      // was still alive.
      app.reset();
    }
}

TEST_F(ReadAlongEndToEnd, ATappedSentenceIsReadAgainAndLitWhileItIsRead) {
  const std::string out = std::string(FABULA_TEST_OUT) + "/readalong_tap";
  startReading(750, 1334, "speednormal", out);
  if (HasFatalFailure()) return;
  auto item = text();
  ASSERT_TRUE(item && item->readsAlong());
  const auto& first = item->pTimings->sentences[0];
  const double begun = item->pMovementParameters.initialTime;
  ASSERT_TRUE(app->runUntil([&] { return app->now() >= begun + first.endMs + 800; }, 30000));
  // Sentence 0 must be dark before the tap, or finding it lit afterwards would prove nothing.
  ASSERT_NE(item->pLitSentence, 0u);
  // The first sentence's last line, near the top of the text window.
  const auto boxes = item->pParagraph->sentenceBoxes(0);
  ASSERT_FALSE(boxes.empty());
  const engine::Rect window = item->pScrollView->contentBounds();
  bool tapped = false;
  for (const auto& b : boxes) {
    const engine::Point c =
        item->pParagraph->localToContent((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    // Only a line whose centre is at least 8 units inside the window's top and bottom edges is
    // tapped; others may be scrolled out of reach.
    if (c.y < window.yMin + 8 || c.y > window.yMax - 8) continue;
    // The tap takes canvas coordinates, so the canvas origin's place in content is subtracted:
    // with the origin at (-20, 30), content (100, 200) becomes (120, 170).
    const engine::Point zero = engine::displayConfig().canvasToContent(0, 0);
    app->harness->tap(c.x - zero.x, c.y - zero.y);
    tapped = true;
    break;
  }
  ASSERT_TRUE(tapped) << "the first sentence has scrolled out of the window";
  app->harness->wait(500);
  EXPECT_EQ(item->pLitSentence, 0u);
  app->shot(out + "/replay.png");
  const std::string part = "from=" + std::to_string(std::lround(first.startMs)) +
                           " to=" + std::to_string(std::lround(first.endMs));
  EXPECT_EQ(app->linesContaining("Error"), 0);
  int replays = 0;
  // Each logged call adds 0 or 1, so a single tap must have started exactly one playback of this
  // range.
  for (const auto& c : app->mixer->calls()) replays += c.find(part) != std::string::npos;
  EXPECT_EQ(replays, 1);
  ASSERT_TRUE(app->runUntil([&] { return !app->mixer->isActive(3); }, 8000));
  EXPECT_FALSE(item->pLitSentence);
}
