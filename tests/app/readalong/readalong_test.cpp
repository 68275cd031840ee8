// Read-along in the scroll text: the sentence lit follows the narration's playing position at
// every speed, also while the text is dragged and after its glide back; a tapped sentence is
// read from its start to its end with the text following it, and autoplay then goes on; and
// nothing is lit when the text is in another language, in "readbymyself", with the voice off
// or with timings that do not fit.
#include <gtest/gtest.h>

#include <optional>

#include "app/core/booksystem/sceneitems/scrolltextitem.h"
#include "support.h"

using namespace readalongtest;

TEST_F(ReadAlongTest, LightsTheSentenceBeingHeardAtEverySpeed) {
  // (moment of the narration at its own speed, the sentence lit then)
  const std::pair<double, std::optional<size_t>> moments[] = {
      {150, std::nullopt}, {500, 0},  {1150, 0},           {1500, 1},
      {2450, 1},           {2800, 2}, {3200, std::nullopt}};
  for (double speed : {0.75, 1.0, 1.25}) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    mixer->clearCalls();
    auto item = start("readit", speed);
    ASSERT_TRUE(item->readsAlong());
    // Stretched once as it loads; the scroll keeps pace with the stretched length.
    const bool stretched =
        std::any_of(mixer->calls().begin(), mixer->calls().end(),
                    [](const std::string& c) { return c.find(" tempo=") != std::string::npos; });
    EXPECT_EQ(stretched, speed != 1);
    EXPECT_NEAR(item->pMovementParameters.duration, kStoryMs / speed, 0.1);
    EXPECT_NEAR(item->pMovementParameters.pixelsPerMs * kStoryMs / speed,
                item->pMovementParameters.toMove, 1e-6);
    for (const auto& [ms, lit] : moments) {
      SCOPED_TRACE(ms);
      until(*item, ms, speed);
      EXPECT_EQ(item->pLitSentence, lit);
      EXPECT_EQ(litStyles(*item), lit ? std::vector<size_t>{*lit} : std::vector<size_t>{});
    }
    item->destroy();
  }
}

TEST_F(ReadAlongTest, FollowsTheVoiceWhileTheTextIsDraggedAndAfterItsGlideBack) {
  auto item = start();
  until(*item, 600);
  EXPECT_EQ(item->pLitSentence, 0u);
  // The finger holds the text until the voice is in the second sentence.
  const engine::Point p = inWindow(*item, 300, 45);
  engine::input().touch(engine::TouchPhase::Began, p.x, p.y);
  for (int i = 1; i <= 5; ++i) {
    frames();
    engine::input().touch(engine::TouchPhase::Moved, p.x, p.y + 6 * i);
  }
  until(*item, 1500);
  EXPECT_EQ(item->pMovementParameters.autoScroll, AutoScroll::Off);
  EXPECT_EQ(item->pLitSentence, 1u);
  engine::input().touch(engine::TouchPhase::Ended, p.x, p.y + 30);
  until(*item, 2800);
  EXPECT_EQ(item->pMovementParameters.autoScroll, AutoScroll::On) << "glided back";
  EXPECT_EQ(item->pLitSentence, 2u);
}

TEST_F(ReadAlongTest, ATappedSentenceIsReadFromItsStartToItsEndAndTheTextFollows) {
  for (double speed : {1.0, 0.75}) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    mixer->clearCalls();
    auto item = start("readit", speed);
    const auto& m = item->pMovementParameters;
    until(*item, 2800, speed);  // in the last sentence; the second is read again
    ASSERT_TRUE(tapSentence(*item, 1));
    const double from = kSpoken[1].start / speed, to = kSpoken[1].end / speed;
    ASSERT_EQ(partPlays(), std::vector<std::string>{part(from, to)});
    EXPECT_EQ(item->pLitSentence, 1u);
    const double tapped = now();
    // Lit while it is read; the text glides back to it and moves on with it.
    runUntilPast(tapped + ScrollTextItem::kRecoverMs + 100);
    EXPECT_EQ(item->pLitSentence, 1u);
    EXPECT_EQ(m.autoScroll, AutoScroll::On);
    EXPECT_NEAR(contentY(*item), 20 - m.pixelsPerMs * (now() - m.initialTime), 0.01);
    EXPECT_NEAR(now() - m.initialTime, from + (now() - tapped), 1e-6);
    // It stops at its end: nothing lit, the text waits where the sentence ends.
    runUntilPast(tapped + (to - from));
    frames();
    EXPECT_FALSE(mixer->isActive(3));
    EXPECT_NE(std::find_if(mixer->calls().rbegin(), mixer->calls().rend(),
                           [](const std::string& c) {
                             return c.find("end 3 completed") != std::string::npos;
                           }),
              mixer->calls().rend());
    EXPECT_FALSE(item->pLitSentence);
    const float held = contentY(*item);
    EXPECT_NEAR(held, 20 - m.pixelsPerMs * to, 0.01);
    runFor(1000);
    EXPECT_FLOAT_EQ(contentY(*item), held);
    EXPECT_EQ(partPlays().size(), 1u) << "readit reads nothing more by itself";
    EXPECT_FALSE(m.finished);
    item->destroy();
  }
}

TEST_F(ReadAlongTest, AutoplayGoesOnFromTheSentenceATapCutShortAndMovesOnOnce) {
  auto item = start("autoplay", 1.25);
  until(*item, 1600, 1.25);  // in the second sentence
  ASSERT_TRUE(tapSentence(*item, 2));
  const double replayEnd = now() + (kSpoken[2].end - kSpoken[2].start) / 1.25;
  runUntilPast(replayEnd + ScrollTextItem::kResumePauseMs);
  frames();
  const auto plays = partPlays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[1], part(kSpoken[1].start / 1.25, kStoryMs / 1.25));
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 1);
  const double deadline = now() + 3000;
  while (fabula::gBookManager->pCurrentScene != 2 && now() < deadline) frames();
  ASSERT_EQ(fabula::gBookManager->pCurrentScene, 2);
  runFor(1000);
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 2);
}

TEST_F(ReadAlongTest, NothingIsLitAndTapsStayOrdinaryWhenThereIsNothingToReadAlongWith) {
  const struct {
    const char* name;
    std::string voice, mode;
    bool voiceOn;
  } cases[] = {
      {"a French voice under the English text", "fr", "readit", true},
      {"reading alone", "en", "readbymyself", true},
      {"the voice switched off", "en", "readit", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mixer->clearCalls();
    fabula::gConfig->pVoiceLanguage = c.voice;
    fabula::gConfig->pVoiceOn = c.voiceOn;
    auto item = start(c.mode, 1.25);
    EXPECT_EQ(item->readsAlong(), c.mode != "readbymyself" && c.voice == "en");
    for (double ms : {600.0, 1500.0, 2800.0}) {
      until(*item, ms, 1.25);
      EXPECT_FALSE(item->pLitSentence);
      EXPECT_TRUE(litStyles(*item).empty());
    }
    if (item->pParagraph->sentenceCount() > 0) tapSentence(*item, 2);
    engine::input().touch(engine::TouchPhase::Began, inWindow(*item).x, inWindow(*item).y);
    engine::input().touch(engine::TouchPhase::Ended, inWindow(*item).x, inWindow(*item).y);
    frames();
    EXPECT_TRUE(partPlays().empty());
    // Reading alone plays nothing, so its narration is not worth stretching.
    const bool stretched =
        std::any_of(mixer->calls().begin(), mixer->calls().end(),
                    [](const std::string& c) { return c.find(" tempo=") != std::string::npos; });
    EXPECT_EQ(stretched, c.mode != "readbymyself");
    item->destroy();
  }
}

TEST_F(ReadAlongTest, TimingsThatDoNotFitTheNarrationOrTheTextLightNothingWithOneLine) {
  const struct {
    const char* name;
    std::string json;  // empty: no file
    const char* said;
  } cases[] = {
      {"no file", "", "no sentence timings"},
      {"not JSON", "{\"sentences\": [", "not a JSON object"},
      {"another text", storyTimings(kStoryMs, "The moon rose over the hills."),
       "do not match the text"},
      {"another recording", storyTimings(9000), "are for a narration of 9000 ms"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder / "en" / "story.json");
    if (!c.json.empty()) writeTimings("en", c.json);
    lines.clear();
    auto item = start();
    EXPECT_FALSE(item->readsAlong());
    EXPECT_EQ(item->pParagraph->sentenceCount(), 0u);
    int said = 0;
    for (const auto& l : lines) said += l.find(c.said) != std::string::npos;
    EXPECT_EQ(said, 1) << (lines.empty() ? "" : lines.back());
    until(*item, 1500);
    EXPECT_FALSE(item->pLitSentence);
    item->destroy();
  }
}
