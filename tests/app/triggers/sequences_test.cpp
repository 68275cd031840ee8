// Sequences over the virtual clock: task times, rounds from @loop, pauses, a last pause, the
// sequencer's missing targets, a sequence that starts itself, replacement by id, and destroy
// cancelling what was planned.
#include <gtest/gtest.h>

#include <cmath>

#include "support.h"

using triggertest::TriggerTest;

namespace {

// A task that plays the effect of that name once.
std::string task(const std::string& name, int time) {
  return "<task time=\"" + std::to_string(time) + "\" actions=\"seq:(playFX,[fx],[" + name +
         "|0])\" />";
}
const std::string kPause = "<task actions=\"pause\" />";

std::string sequence(const std::string& id, const std::string& tasks,
                     const std::string& attrs = "") {
  return "<sequences><sequence id=\"" + id + "\" " + attrs + ">" + tasks +
         "</sequence></sequences>";
}

class Sequences : public TriggerTest {
 protected:
  void SetUp() override {
    TriggerTest::SetUp();
    for (const char* id : {"A", "B", "C"}) give(id, 50);
  }
  // Effects A, B and C played over the next ms, as "A@0" with ms from now; `start` runs first.
  std::vector<std::string> timeline(
      double ms, const std::function<void()>& start = [] {}) {
    std::vector<std::string> out;
    const double t0 = now();
    size_t seen = mixer->calls().size();
    auto collect = [&] {
      const auto& calls = mixer->calls();
      for (; seen < calls.size(); ++seen)
        for (const char* id : {"A", "B", "C"})
          if (calls[seen].find(std::string(" ") + id + " loops=") != std::string::npos)
            out.push_back(std::string(id) + "@" + std::to_string(std::lround(now() - t0)));
    };
    start();
    collect();
    while (now() - t0 < ms - engine::kTimeEpsilonMs) {
      frame();
      collect();
    }
    return out;
  }
  void play(const std::string& id) { triggers->playSequence(id); }
  using Timeline = std::vector<std::string>;
};

}  // namespace

TEST_F(Sequences, TasksRunAfterTheirTimesAndARunningSequenceIgnoresPlay) {
  addSequences(sequence("abc", task("A", 0) + task("B", 500) + task("C", 1000)));
  EXPECT_EQ(timeline(700, [&] { play("abc"); }), (Timeline{"A@0", "B@500"}));
  EXPECT_EQ(timeline(1300, [&] { play("abc"); }), (Timeline{"C@800"}));  // still running: ignored
  EXPECT_EQ(timeline(2000, [&] { play("abc"); }),
            (Timeline{"A@0", "B@500", "C@1500"}));  // finished: plays again
}

TEST_F(Sequences, LoopCountsRounds) {
  struct Case {
    const char* loop;
    Timeline heard;
  } cases[] = {
      {"", {"A@0", "B@500", "C@1500"}},
      {"loop=\"2\"", {"A@0", "B@500", "C@1500"}},
      {"loop=\"3\"", {"A@0", "B@500", "C@1500", "A@1533", "B@2033", "C@3033"}},
      // Endless; a 0 ms wait inside a timer falls on the next frame.
      {"loop=\"0\"", {"A@0", "B@500", "C@1500", "A@1533", "B@2033", "C@3033", "A@3067", "B@3567"}},
  };
  for (const auto& c : cases) {
    addSequences(sequence("abc", task("A", 0) + task("B", 500) + task("C", 1000), c.loop));
    EXPECT_EQ(timeline(4000, [&] { play("abc"); }), c.heard) << c.loop;
    triggers->destroy();
  }
  lines.clear();
  addSequences(sequence("abc", task("A", 0), "loop=\"often\""));
  EXPECT_EQ(triggers->pSequences.at("abc").pLoops, 1);
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(Sequences, APauseHaltsUntilTheNextPlay) {
  addSequences(sequence("p", task("A", 0) + kPause + task("B", 500)));
  EXPECT_EQ(timeline(1000, [&] { play("p"); }), (Timeline{"A@0"}));
  EXPECT_EQ(timeline(1000, [&] { play("p"); }), (Timeline{"B@0"}));  // the pause is skipped at once
  EXPECT_EQ(timeline(1000, [&] { play("p"); }), (Timeline{"A@0"}));

  // Starting with a pause: one round per play, rounds never counted.
  addSequences(sequence("q", kPause + task("A", 0) + task("B", 500), "loop=\"3\""));
  EXPECT_EQ(timeline(2000, [&] { play("q"); }), (Timeline{"A@0", "B@500"}));
  EXPECT_EQ(timeline(2000, [&] { play("q"); }), (Timeline{"A@0", "B@500"}));
  EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(Sequences, ALastPauseRunsNothingMore) {
  addSequences(sequence("p", task("A", 0) + kPause));
  EXPECT_EQ(timeline(500, [&] { play("p"); }), (Timeline{"A@0"}));
  for (int k = 0; k < 2; ++k) {
    lines.clear();
    EXPECT_EQ(timeline(500, [&] { play("p"); }), Timeline{});
    EXPECT_EQ(lines, std::vector<std::string>{"Warning: Last task of a sequence cannot be pause"});
  }
}

TEST_F(Sequences, TaskActionsReachOnlyTheTargetsTheyName) {
  fabula::gSoundManager->playMusic("song", -1);
  addSequences(
      "<sequences>"
      "<sequence id=\"silent\"><task time=\"0\" actions=\"x:(stopMusic)\" /></sequence>"
      "<sequence id=\"stop\"><task time=\"0\" actions=\"x:(stopMusic,[any])\" /></sequence>"
      "<sequence id=\"twice\"><task time=\"0\" actions=\"x:(playFX,[a|b],[A|0])\" /></sequence>"
      "</sequences>");
  play("silent");
  EXPECT_TRUE(mixer->isPlaying(2));
  play("stop");
  EXPECT_FALSE(mixer->isActive(2));
  EXPECT_EQ(timeline(100, [&] { play("twice"); }), (Timeline{"A@0", "A@0"}));
}

TEST_F(Sequences, ASequenceThatStartsItselfAtOnceIsStoppedWithOneLine) {
  addSequences(sequence(
      "self",
      "<task time=\"0\" actions=\"seq:(playFX,[fx],[A|0]);seq:(playSequence,[x],[self])\" />"));
  // Once restarted, then held: no endless start inside its own task.
  EXPECT_EQ(timeline(500, [&] { play("self"); }), (Timeline{"A@0", "A@0"}));
  EXPECT_EQ(lines, std::vector<std::string>{
                       "[Triggers Manager] - Warning: sequence starts itself again at once, "
                       "stopped until played again: self"});
  EXPECT_EQ(timeline(100, [&] { play("self"); }), (Timeline{"A@0", "A@0"}));

  // A task after a pause that starts its own sequence: the start runs after the task, once.
  lines.clear();
  addSequences(sequence("again", task("A", 0) + kPause +
                                     "<task time=\"0\" actions=\"seq:(playFX,[fx],[B|0]);"
                                     "seq:(playSequence,[x],[again])\" />"));
  EXPECT_EQ(timeline(100, [&] { play("again"); }), (Timeline{"A@0"}));
  EXPECT_EQ(timeline(100, [&] { play("again"); }), (Timeline{"B@0", "A@0"}));
  EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(Sequences, ALaterSequenceReplacesAnEarlierOneWithItsId) {
  addSequences("<sequences><sequence id=\"s\">" + task("A", 0) + "</sequence><sequence id=\"s\">" +
               task("B", 0) + "</sequence></sequences>");
  EXPECT_EQ(triggers->pSequences.size(), 1u);
  EXPECT_EQ(timeline(100, [&] { play("s"); }), (Timeline{"B@0"}));
}

TEST_F(Sequences, DestroyCancelsWhatWasPlanned) {
  addSequences(sequence("abc", task("A", 0) + task("B", 500) + task("C", 1000), "loop=\"0\""));
  const size_t timersBefore = engine::runtime().timers().count();
  EXPECT_EQ(timeline(100, [&] { play("abc"); }), (Timeline{"A@0"}));
  EXPECT_EQ(engine::runtime().timers().count(), timersBefore + 1);
  triggers->destroy();
  EXPECT_EQ(engine::runtime().timers().count(), timersBefore);
  EXPECT_EQ(timeline(3000), Timeline{});
  EXPECT_TRUE(triggers->pSequences.empty());
}
