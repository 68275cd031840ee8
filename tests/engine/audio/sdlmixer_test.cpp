// The SDL_mixer backend on SDL's silent "dummy" driver, which plays in real time: the same
// script of plays, pauses and fades runs on it and on the simulated mixer over virtual
// time, and both must report the same channel states at the same moments.
#include "engine/audio/internal/sdlmixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/simmixer.h"
#include "engine/core/log.h"
#include "soundfiles.h"

using engine::ChannelEnd;
using engine::Mixer;
using engine::SoundHandle;

namespace {

class SdlMixerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // never a real sound card in tests
    dir = testsound::outDir("sdl");
    testsound::writeWav(dir + "/short.wav", 300, 22050, 1);
    testsound::writeWav(dir + "/long.wav", 2000, 44100, 2);
  }
  void SetUp() override {
    mix = engine::SdlMixer::open();
    ASSERT_TRUE(mix) << "SDL_mixer did not open on the dummy driver";
  }
  void TearDown() override { mix.reset(); }
  static std::string dir;
  std::shared_ptr<engine::SdlMixer> mix;
};
std::string SdlMixerTest::dir;

// One channel's state as text.
std::string state(const Mixer& m, int c) {
  if (m.isPaused(c)) return m.isPlaying(c) || !m.isActive(c) ? "inconsistent" : "paused";
  if (m.isPlaying(c)) return m.isActive(c) ? "playing" : "inconsistent";
  return m.isActive(c) ? "inconsistent" : "idle";
}

using Ends = std::map<int, bool>;  // channel -> ran to its end

struct Step {
  double at;  // ms after the start
  std::function<void(Mixer&, const SoundHandle&, Ends&)> act;
  std::string expect;  // states of channels 5 to 9 at that moment, before acting
};

// A 300 ms sound: once on 5; endlessly on 6 (paused, resumed, faded out, a second fade
// ignored); twice on 7; endlessly and silent on 8, faded out; endlessly on 9, faded out
// while paused (the fade's time runs on, so it stops when resumed). Checks stay at least
// 100 ms away from every change so that scheduling cannot blur them.
const std::vector<Step>& script() {
  static const std::vector<Step> s = {
      {0,
       [](Mixer& m, const SoundHandle& snd, Ends& ends) {
         auto note = [&ends](const ChannelEnd& e) { ends[e.channel] = e.completed; };
         m.play(snd, {.channel = 5, .onComplete = note});
         m.play(snd, {.channel = 6, .loops = -1, .onComplete = note});
         m.play(snd, {.channel = 7, .loops = 1, .onComplete = note});
         m.setVolume(8, 0);
         m.play(snd, {.channel = 8, .loops = -1, .onComplete = note});
         m.play(snd, {.channel = 9, .loops = -1, .onComplete = note});
       },
       "idle idle idle idle idle"},
      {150,
       [](Mixer& m, const SoundHandle&, Ends&) {
         m.pause(6);
         m.fadeOut(8, 200);
         m.pause(9);
         m.fadeOut(9, 100);
       },
       "playing playing playing playing playing"},
      {450,
       [](Mixer& m, const SoundHandle&, Ends&) {
         m.resume(6);
         m.resume(9);
       },
       "idle paused playing idle paused"},
      {700, [](Mixer& m, const SoundHandle&, Ends&) { m.fadeOut(6, 200); },
       "idle playing idle idle idle"},
      {800, [](Mixer& m, const SoundHandle&, Ends&) { m.fadeOut(6, 5000); },
       "idle playing idle idle idle"},
      {1100, nullptr, "idle idle idle idle idle"},
  };
  return s;
}

std::string states(const Mixer& m) {
  std::string out;
  for (int c = 5; c <= 9; ++c) out += (c > 5 ? " " : "") + state(m, c);
  return out;
}

// Runs the script; `wait` brings the clock to a moment, pumping on the way.
std::vector<std::string> runScript(Mixer& m, const SoundHandle& snd,
                                   const std::function<void(double)>& wait, Ends& ends) {
  std::vector<std::string> seen;
  for (const auto& step : script()) {
    wait(step.at);
    seen.push_back(states(m));
    if (step.act) step.act(m, snd, ends);
  }
  return seen;
}

void realWaitUntil(Mixer& m, std::chrono::steady_clock::time_point until) {
  while (std::chrono::steady_clock::now() < until) {
    m.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  m.pump();
}

TEST_F(SdlMixerTest, ChannelStatesOverTimeMatchTheSimulatedMixer) {
  auto snd = mix->loadSound(dir + "/short.wav");
  ASSERT_TRUE(snd);
  EXPECT_NEAR(mix->getDuration(snd), 300, 1);

  std::vector<std::string> expected;
  for (const auto& s : script()) expected.push_back(s.expect);

  const Ends expectedEnds = {{5, true}, {6, false}, {7, true}, {8, false}, {9, false}};

  Ends realEnds, simEnds;
  auto start = std::chrono::steady_clock::now();
  auto realWait = [&](double ms) {
    realWaitUntil(*mix, start + std::chrono::microseconds(static_cast<long>(ms * 1000)));
  };
  auto real = runScript(*mix, snd, realWait, realEnds);
  EXPECT_EQ(real, expected) << "SDL_mixer on the dummy driver";
  EXPECT_EQ(realEnds, expectedEnds);

  double t = 0;
  engine::SimulatedMixer sim([&] { return t; });
  auto simSnd = sim.loadSound(dir + "/short.wav");
  ASSERT_TRUE(simSnd);
  EXPECT_NEAR(sim.getDuration(simSnd), mix->getDuration(snd), 0.5);
  auto simWait = [&](double ms) {
    while (t + 1000.0 / 30 <= ms) {
      t += 1000.0 / 30;
      sim.pump();
    }
    t = ms;
    sim.pump();
  };
  auto simulated = runScript(sim, simSnd, simWait, simEnds);
  EXPECT_EQ(simulated, expected) << "simulated mixer";
  EXPECT_EQ(simEnds, expectedEnds);
}

TEST_F(SdlMixerTest, ReservedChannelsStayFreeAndAFullMixerRefusesWithoutHarm) {
  auto snd = mix->loadSound(dir + "/long.wav");
  ASSERT_TRUE(snd);
  mix->reserveChannels(4);
  for (int expect = 5; expect <= 32; ++expect) ASSERT_EQ(mix->play(snd), expect);
  std::vector<std::string> lines;
  engine::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_EQ(mix->play(snd), 0);
  engine::setLogSink({});
  EXPECT_EQ(lines.size(), 1u);
  for (int c = 1; c <= 4; ++c) EXPECT_FALSE(mix->isActive(c)) << c;
  EXPECT_EQ(mix->play(snd, {.channel = 1}), 1);
  EXPECT_TRUE(mix->isPlaying(1));
}

TEST_F(SdlMixerTest, ReplacingStoppingAndDisposingReportStoppedPlays) {
  auto snd = mix->loadSound(dir + "/long.wav");
  auto other = mix->loadSound(dir + "/short.wav");
  ASSERT_TRUE(snd && other);
  std::vector<ChannelEnd> ends;
  auto note = [&](const ChannelEnd& e) { ends.push_back(e); };
  mix->play(snd, {.channel = 3, .loops = -1, .onComplete = note});
  mix->play(other, {.channel = 3, .onComplete = note});  // replaces the loop
  mix->play(snd, {.channel = 4, .onComplete = note});
  mix->play(snd, {.channel = 8, .onComplete = note});
  mix->stop(8);
  mix->play(snd, {.channel = 9, .onComplete = note});
  mix->pause(9);
  mix->stop(9);  // a paused sound that is stopped still reports its end
  mix->play(snd, {.channel = 10, .loops = -1, .onComplete = note});
  mix->pause(10);
  mix->play(other, {.channel = 10, .onComplete = note});  // replaces a paused loop
  EXPECT_TRUE(mix->isPlaying(10)) << "the new sound is not paused";
  mix->pump();
  EXPECT_EQ(ends.size(), 4u);  // the replaced loops and the stopped sounds
  mix->dispose(snd);
  EXPECT_FALSE(mix->isActive(4));
  EXPECT_EQ(mix->play(snd, {.channel = 4}), 0);
  EXPECT_EQ(mix->getDuration(snd), 0);
  realWaitUntil(*mix, std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
  ASSERT_EQ(ends.size(), 7u);
  std::map<int, std::vector<bool>> byChannel;
  for (auto& e : ends) byChannel[e.channel].push_back(e.completed);
  EXPECT_EQ(
      byChannel,
      (std::map<int, std::vector<bool>>{
          {3, {false, true}}, {4, {false}}, {8, {false}}, {9, {false}}, {10, {false, true}}}));
}

TEST_F(SdlMixerTest, VolumeIsKeptPerChannel) {
  mix->setVolume(1, 0.05);
  mix->setVolume(2, 3);
  EXPECT_DOUBLE_EQ(mix->getVolume(1), 0.05);
  EXPECT_DOUBLE_EQ(mix->getVolume(2), 1);
  EXPECT_DOUBLE_EQ(mix->getVolume(3), 1);
}

TEST_F(SdlMixerTest, Mp3LengthAgreesWithTheSimulatedMixer) {
  const std::string mp3 = testsound::fixture("tone.mp3");  // 800 ms, 44.1 kHz mono
  auto snd = mix->loadSound(mp3);
  ASSERT_TRUE(snd);
  EXPECT_NEAR(mix->getDuration(snd), 800, 1152 * 1000.0 / 44100 + 1);
  double realMs = mix->getDuration(snd);
  mix.reset();  // the simulated mixer decodes on its own silent device
  engine::SimulatedMixer sim([] { return 0.0; });
  EXPECT_NEAR(sim.getDuration(sim.loadSound(mp3)), realMs, 0.5);
}

}  // namespace
