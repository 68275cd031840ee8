// Where a channel's sound has got to, a part of a sound played alone, and sounds stretched as
// they load: on the simulated mixer over virtual time, and on SDL_mixer's silent "dummy"
// driver, which plays in real time (checks there keep wide margins around every moment).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/internal/sdlmixer.h"
#include "engine/audio/simmixer.h"
#include "engine/audio/timestretch.h"
#include "soundfiles.h"

using engine::ChannelEnd;

// The mixer reads `t` through the lambda whenever it needs the time, so assigning `t` is all it
// takes to move playback on; nothing here sleeps.
TEST(SimulatedPosition, FollowsTheClockThroughPartsPausesAndLoops) {
  double t = 0;
  engine::SimulatedMixer mix([&] { return t; });
  auto s = mix.makeSound("s", 3000);
  EXPECT_FALSE(mix.playingPosition(2)) << "nothing on the channel";

  bool completed = false;
  // Plays 500 ms out of the 3000 ms sound. Positions are counted from the start of the whole
  // sound, not of the part, so the first reading is 1000.
  mix.play(s, {.channel = 2,
               .onComplete = [&](const ChannelEnd& e) { completed = e.completed; },
               .startMs = 1000,
               .endMs = 1500});
  EXPECT_DOUBLE_EQ(*mix.playingPosition(2), 1000);
  t = 200;
  EXPECT_DOUBLE_EQ(*mix.playingPosition(2), 1200);
  mix.pause(2);
  t = 900;
  EXPECT_DOUBLE_EQ(*mix.playingPosition(2), 1200) << "a paused channel keeps its place";
  // 200 ms were played before the pause, so 300 ms remain. Resumed at 900, the part reaches 1499
  // at t = 1199 and its end at t = 1200; the 700 ms spent paused count for nothing.
  mix.resume(2);
  t = 1199;
  EXPECT_NEAR(*mix.playingPosition(2), 1499, 1e-9);
  t = 1200;
  // The completion callback is checked only after a pump at the end moment.
  mix.pump();
  EXPECT_FALSE(mix.isActive(2)) << "the part ends at its end";
  EXPECT_TRUE(completed);
  EXPECT_FALSE(mix.playingPosition(2));
  EXPECT_NE(mix.calls().back().find("end 2 completed"), std::string::npos);

  // A looped part starts each pass at its own start; a part beyond the sound is cut to it.
  t = 0;
  // The end is cut from 9000 to 3000, which leaves a 500 ms pass, and one loop means two passes,
  // 1000 ms in all. At t = 600 the second pass is 100 ms in, hence 2600. No pump is needed for
  // `isActive` to turn false at t = 1000.
  mix.play(s, {.channel = 3, .loops = 1, .startMs = 2500, .endMs = 9000});
  t = 600;
  EXPECT_DOUBLE_EQ(*mix.playingPosition(3), 2600);
  t = 999;
  EXPECT_TRUE(mix.isActive(3));
  t = 1000;
  EXPECT_FALSE(mix.isActive(3));
}

// A tempo divides the length: 1200 ms becomes 1600 ms at 0.75 and 960 ms at 1.25. The MP3 is held
// to the same ratio against its own unstretched length.
TEST(SimulatedPosition, AStretchedSoundHasTheStretchedLength) {
  const std::string dir = testsound::outDir("position");
  testsound::writeWav(dir + "/voice.wav", 1200, 44100, 1);
  double t = 0;
  engine::SimulatedMixer mix([&] { return t; });
  auto plain = mix.loadSound(dir + "/voice.wav");
  for (double tempo : {0.75, 1.25}) {
    SCOPED_TRACE(tempo);
    auto stretched = mix.loadStretched(dir + "/voice.wav", tempo);
    ASSERT_TRUE(plain && stretched);
    EXPECT_NEAR(stretched->durationMs(), plain->durationMs() / tempo, 0.1);
    auto mp3 = mix.loadStretched(testsound::fixture("tone.mp3"), tempo);
    auto mp3Plain = mix.loadSound(testsound::fixture("tone.mp3"));
    ASSERT_TRUE(mp3 && mp3Plain);
    EXPECT_NEAR(mp3->durationMs(), mp3Plain->durationMs() / tempo, 0.1);
  }
  EXPECT_FALSE(mix.loadStretched(dir + "/missing.wav", 1.25));
}

namespace {

class SdlPosition : public ::testing::Test {
 protected:
  // Must run before the mixer is opened in `SetUp`, since SDL picks its audio driver from this
  // variable when audio starts.
  static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void SetUp() override {
    mix = engine::SdlMixer::open();
    ASSERT_TRUE(mix) << "SDL_mixer did not open on the dummy driver";
    dir = testsound::outDir("sdlposition");
    testsound::writeWav(dir + "/long.wav", 3000, 44100, 2);
  }
  void TearDown() override { mix.reset(); }
  // Waits at least `ms` of real time, pumping about every 5 ms so that ends are reported on the
  // way. It can overrun by a sleep, so checks after it need a margin.
  void wait(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      mix->pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::shared_ptr<engine::SdlMixer> mix;
  std::string dir;
};

}  // namespace

TEST_F(SdlPosition, CountsWhatTheDeviceHasPlayedFromThePartsStart) {
  auto s = mix->loadSound(dir + "/long.wav");
  ASSERT_TRUE(s);
  EXPECT_FALSE(mix->playingPosition(5));
  bool completed = false;
  ASSERT_EQ(mix->play(s, {.channel = 5,
                          .onComplete = [&](const ChannelEnd& e) { completed = e.completed; },
                          .startMs = 1000,
                          .endMs = 1600}),
            5);
  const double first = *mix->playingPosition(5);
  // Not exactly 1000, because the device runs in real time and may already have moved on between
  // the play and this reading.
  EXPECT_GE(first, 1000);
  EXPECT_LT(first, 1100);
  wait(250);
  const double later = *mix->playingPosition(5);
  EXPECT_GT(later, first);
  EXPECT_LT(later, 1600);
  mix->pause(5);
  wait(60);  // the device's last buffer
  // Read only after the short wait, as the position may still move while the buffer already handed
  // over plays out; from here on it must not change at all.
  const double paused = *mix->playingPosition(5);
  wait(200);
  EXPECT_DOUBLE_EQ(*mix->playingPosition(5), paused) << "a paused channel keeps its place";
  mix->resume(5);
  // Roughly 350 ms of the 600 ms part are left, so 900 ms is ample. Had the end been ignored,
  // about 1750 ms of the sound would remain and the channel would still be active.
  wait(900);
  EXPECT_FALSE(mix->isActive(5)) << "the part ends at its end, long before the sound's";
  EXPECT_TRUE(completed);
  EXPECT_FALSE(mix->playingPosition(5));
}

TEST_F(SdlPosition, StretchesAsTheSimulatedMixerCountsAndDisposesAPartThatPlays) {
  double t = 0;
  engine::SimulatedMixer sim([&] { return t; });
  for (const std::string& file : {dir + "/long.wav", testsound::fixture("tone.mp3")}) {
    SCOPED_TRACE(file);
    auto real = mix->loadStretched(file, 0.75);
    auto simulated = sim.loadStretched(file, 0.75);
    ASSERT_TRUE(real && simulated);
    // Both mixers must agree on the stretched length, about 4000 ms for the 3000 ms file; the
    // simulated clock stays at 0 because only lengths are compared.
    EXPECT_NEAR(real->durationMs(), simulated->durationMs(), 0.5);
    // Disposing a sound stops a part of it that plays through its own window.
    ASSERT_EQ(mix->play(real, {.channel = 6, .startMs = 100}), 6);
    // No pump comes between this and the check, so the channel has to be idle as soon as the call
    // returns.
    mix->dispose(real);
    EXPECT_FALSE(mix->isActive(6));
  }
}
