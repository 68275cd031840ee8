// The simulated mixer over virtual time: lengths, loops, pause, fades, reservation,
// completion delivery and the recorded log.
#include "engine/audio/simmixer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/log.h"
#include "soundfiles.h"

using engine::ChannelEnd;
using engine::PlayOptions;
using engine::SimulatedMixer;

namespace {

// Runs a SimulatedMixer against a clock that is only the variable t, so a test moves time by
// assignment and then asks the mixer what is playing. The mixer reads t through the lambda it is
// built with, which is why t is declared, and so initialised, before mix. Log output is caught in
// lines, letting tests count the messages a refused call leaves. Ends can be seen by a query as
// soon as t has passed them, but completion callbacks wait for pump().
class SimMixerTest : public ::testing::Test {
 protected:
  double t = 0;
  SimulatedMixer mix{[this] { return t; }};
  std::vector<std::string> lines;
  void SetUp() override {
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  // The sink captures this fixture, so it must be removed before lines is destroyed.
  void TearDown() override { engine::setLogSink({}); }
};

struct LoopCase {
  int loops;
  double endsAt;  // < 0: never
};

TEST_F(SimMixerTest, SoundEndsAfterItsLengthTimesItsPasses) {
  // loops counts the extra passes after the first: 3 means four passes of 1000, ending at 4000,
  // and -1 repeats without end.
  const LoopCase cases[] = {{0, 1000}, {1, 2000}, {3, 4000}, {-1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("loops " + std::to_string(c.loops));
    t = 0;
    // Time jumps back to 0 for each case and channel 3 is reused, so nothing from the previous
    // case may linger.
    mix.stop();
    auto s = mix.makeSound("s", 1000);
    int ch = mix.play(s, {.channel = 3, .loops = c.loops});
    ASSERT_EQ(ch, 3);
    // An endless loop has no end to probe, so it is checked after 10,000 passes instead. For the
    // others the end is exclusive: playing at endsAt - 1, gone at endsAt itself.
    double probe = c.endsAt < 0 ? 1e7 : c.endsAt;
    t = probe - 1;
    EXPECT_TRUE(mix.isPlaying(3));
    t = probe;
    EXPECT_EQ(mix.isActive(3), c.endsAt < 0);
  }
}

TEST_F(SimMixerTest, PauseFreezesTheSoundAndResumeContinuesWhereItStopped) {
  auto s = mix.makeSound("s", 1000);
  mix.play(s, {.channel = 2});
  t = 400;
  mix.pause(2);
  t = 5000;
  EXPECT_TRUE(mix.isActive(2));
  EXPECT_TRUE(mix.isPaused(2));
  EXPECT_FALSE(mix.isPlaying(2));
  mix.resume(2);
  EXPECT_TRUE(mix.isPlaying(2));
  // 400 were played before the pause, so 600 remain after the resume at 5000 and the end falls at
  // 5600.
  t = 5599;
  EXPECT_TRUE(mix.isPlaying(2));
  t = 5600;
  EXPECT_FALSE(mix.isActive(2));
  EXPECT_FALSE(mix.isPaused(2));
}

TEST_F(SimMixerTest, FadeOutEndsAnEndlessLoopAndNeverLengthensASound) {
  auto s = mix.makeSound("s", 1000);
  mix.play(s, {.channel = 1, .loops = -1});
  mix.play(s, {.channel = 2});
  t = 100;
  mix.fadeOut(1, 500);
  mix.fadeOut(2, 5000);  // the sound ends first, on its own
  // The fade on channel 1 ends at 100 + 500 = 600. The one on channel 2 would last until 5100, but
  // its sound runs out at 1000.
  t = 599;
  EXPECT_TRUE(mix.isPlaying(1));
  t = 600;
  EXPECT_FALSE(mix.isActive(1));
  EXPECT_TRUE(mix.isActive(2));
  t = 1000;
  EXPECT_FALSE(mix.isActive(2));
}

TEST_F(SimMixerTest, AutomaticChoiceSkipsReservedChannelsAndGivesZeroWhenAllAreBusy) {
  auto s = mix.makeSound("s", 1000);
  mix.reserveChannels(4);
  EXPECT_EQ(mix.findFreeChannel(), 5);
  // Time stands still here, so no sound ends and the 28 unreserved channels fill in ascending
  // order.
  for (int expect = 5; expect <= 32; ++expect) EXPECT_EQ(mix.play(s), expect);
  EXPECT_EQ(mix.play(s), 0);
  EXPECT_EQ(lines.size(), 1u);
  for (int reserved = 1; reserved <= 4; ++reserved) EXPECT_FALSE(mix.isActive(reserved));
  // An explicit reserved channel is still playable.
  EXPECT_EQ(mix.play(s, {.channel = 2}), 2);
  // Once a channel frees up, it is chosen again.
  mix.stop(17);
  EXPECT_EQ(mix.play(s), 17);
}

TEST_F(SimMixerTest, BadChannelsAndNullSoundsPlayNothing) {
  auto s = mix.makeSound("s", 1000);
  EXPECT_EQ(mix.play(nullptr, {.channel = 3}), 0);
  EXPECT_EQ(mix.play(s, {.channel = 33}), 0);
  EXPECT_EQ(mix.play(s, {.channel = -1}), 0);
  EXPECT_FALSE(mix.isActive(0));
  EXPECT_FALSE(mix.isActive(33));
  // Controls on channels out of range are ignored silently: the count below holds only the
  // refusals of 33 and -1, and the null sound adds no line.
  mix.stop(99);
  mix.pause(-4);
  mix.setVolume(40, 1);
  EXPECT_EQ(lines.size(), 2u);  // one line per refused channel
}

TEST_F(SimMixerTest, CompletionRunsOnPumpAndSaysHowTheSoundEnded) {
  auto s = mix.makeSound("s", 1000);
  std::vector<ChannelEnd> ends;
  auto cb = [&](const ChannelEnd& e) { ends.push_back(e); };
  mix.play(s, {.channel = 5, .onComplete = cb});
  mix.play(s, {.channel = 6, .onComplete = cb});
  mix.play(s, {.channel = 7, .loops = -1, .onComplete = cb});
  mix.play(s, {.channel = 8, .loops = -1, .onComplete = cb});
  t = 200;
  mix.stop(6);
  // The replacement has no callback, so channel 7 reports just the end of its loop.
  mix.play(s, {.channel = 7});  // replaces the loop on 7
  mix.fadeOut(8, 100);
  // One jump passes both the fade's end at 300 and the natural end at 1000, so the order below
  // must come from the end times, not from when they were noticed.
  t = 1000;
  EXPECT_FALSE(mix.isActive(5));
  EXPECT_TRUE(ends.empty()) << "callbacks wait for the frame's pump";
  mix.pump();
  ASSERT_EQ(ends.size(), 4u);
  std::vector<std::pair<int, bool>> got;
  for (auto& e : ends) got.emplace_back(e.channel, e.completed);
  // In the order they ended: stopped and replaced at 200, faded out at 300, ran out at 1000.
  EXPECT_EQ(got,
            (std::vector<std::pair<int, bool>>{{6, false}, {7, false}, {8, false}, {5, true}}));
  mix.pump();
  EXPECT_EQ(ends.size(), 4u) << "each end is delivered once";
}

TEST_F(SimMixerTest, ACallbackMayStartTheNextSound) {
  auto s = mix.makeSound("s", 500);
  int plays = 0;
  // The lambda passes itself on as the next callback, so it needs a named std::function. The third
  // completion starts nothing, which ends the chain.
  std::function<void(const ChannelEnd&)> again = [&](const ChannelEnd& e) {
    if (++plays < 3) mix.play(s, {.channel = e.channel, .onComplete = again});
  };
  mix.play(s, {.channel = 9, .onComplete = again});
  // 90 frames cover 3000 ms, ample for three sounds of 500 even if each restart waits for the next
  // frame's pump.
  for (int frame = 0; frame < 90; ++frame) {
    t += 1000.0 / 30;
    mix.pump();
  }
  EXPECT_EQ(plays, 3);
  EXPECT_FALSE(mix.isActive(9));
}

TEST_F(SimMixerTest, DisposeStopsItsChannelsAndTheHandlePlaysNothingAfter) {
  auto s = mix.makeSound("s", 1000);
  auto other = mix.makeSound("o", 1000);
  // Looped, so that only the disposal can end it.
  mix.play(s, {.channel = 3, .loops = -1});
  mix.play(other, {.channel = 4});
  mix.dispose(s);
  EXPECT_FALSE(mix.isActive(3));
  EXPECT_TRUE(mix.isActive(4));
  EXPECT_EQ(mix.getDuration(s), 0);
  EXPECT_EQ(mix.play(s, {.channel = 3}), 0);
  mix.dispose(s);  // twice is harmless
}

TEST_F(SimMixerTest, VolumesArePerChannelAndClamped) {
  mix.setVolume(1, 0.05);
  mix.setVolume(2, 7);
  mix.setVolume(3, -1);
  EXPECT_DOUBLE_EQ(mix.getVolume(1), 0.05);
  EXPECT_DOUBLE_EQ(mix.getVolume(2), 1);
  EXPECT_DOUBLE_EQ(mix.getVolume(3), 0);
  EXPECT_DOUBLE_EQ(mix.getVolume(4), 1);
  // Channel 0 addresses all channels, seen here on 32, which was never set by itself.
  mix.setVolume(0, 0.5);
  EXPECT_DOUBLE_EQ(mix.getVolume(32), 0.5);
}

TEST_F(SimMixerTest, RecordsEveryChangeWithItsTime) {
  auto s = mix.makeSound("tap.wav", 250);
  mix.reserveChannels(1);
  mix.setVolume(1, 0.3);
  mix.play(s, {.channel = 1, .loops = -1});
  t = 100;
  mix.pause(1);
  t = 300;
  mix.resume(1);
  mix.fadeOut(1, 200);
  t = 600;
  // The query comes at 600, yet the end is logged at 300 + 200 = 500, the time it happened. A
  // finished fade counts as stopped, not completed.
  mix.isActive(1);
  EXPECT_EQ(mix.calls(),
            (std::vector<std::string>{"0 load tap.wav 250", "0 reserve 1", "0 volume 1 0.3",
                                      "0 play 1 tap.wav loops=-1", "100 pause 1", "300 resume 1",
                                      "300 fadeOut 1 200", "500 end 1 stopped"}));
}

TEST_F(SimMixerTest, DurationsComeFromTheDecodedFile) {
  std::string dir = testsound::outDir("sim");
  testsound::writeWav(dir + "/half.wav", 500, 22050, 1);
  testsound::writeWav(dir + "/stereo.wav", 1250, 44100, 2);
  auto half = mix.loadSound(dir + "/half.wav");
  auto stereo = mix.loadSound(dir + "/stereo.wav");
  ASSERT_TRUE(half && stereo);
  EXPECT_NEAR(mix.getDuration(half), 500, 1);
  EXPECT_NEAR(mix.getDuration(stereo), 1250, 1);
  mix.play(half, {.channel = 2, .loops = 1});
  // Two passes of 500 end near 1000; probing 1 ms to either side leaves room for rounding in the
  // decoded length.
  t = 999;
  EXPECT_TRUE(mix.isPlaying(2));
  t = 1001;
  EXPECT_FALSE(mix.isActive(2));
}

// Compressed files made once by the tools that also make the app's sounds: 800 ms of a tone.
TEST_F(SimMixerTest, CompressedDurationsFromTheDecodedFile) {
  for (const char* name : {"tone.mp3", "tone.ogg"}) {
    SCOPED_TRACE(name);
    auto s = mix.loadSound(testsound::fixture(name));
    ASSERT_TRUE(s);
    // MP3 frames hold 1152 samples; a decoder may keep up to one frame of padding.
    EXPECT_NEAR(mix.getDuration(s), 800, 1152 * 1000.0 / 44100 + 1);
  }
}

TEST_F(SimMixerTest, MissingOrCorruptFilesGiveOneLineAndANullHandle) {
  std::string dir = testsound::outDir("sim");
  std::ofstream(dir + "/corrupt.mp3") << "this is not a sound";
  std::ofstream(dir + "/truncated.wav") << "RIFF\x10\0\0\0WAVEfmt ";
  for (const char* name : {"/missing.mp3", "/corrupt.mp3", "/truncated.wav"}) {
    SCOPED_TRACE(name);
    // Cleared for each file, so the count below belongs to this load alone.
    lines.clear();
    auto s = mix.loadSound(dir + name);
    EXPECT_FALSE(s);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(dir + name), std::string::npos) << lines[0];
    // A null handle stays usable: it plays on no channel and has zero length, so callers need not
    // check the load first.
    EXPECT_EQ(mix.play(s), 0);
    EXPECT_EQ(mix.getDuration(s), 0);
  }
}

}  // namespace
