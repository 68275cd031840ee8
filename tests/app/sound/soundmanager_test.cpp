// The tale's sound channels on the simulated mixer and virtual clock: narration cuts
// narration, music fades into music, ambience loops, effects take free channels, and the
// music and voice settings pause what they silence.
#include "app/core/booksystem/soundmanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/core/booksystem/config.h"
#include "app/globals.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"

using fabula::SoundManager;

namespace {

// Runs the sound manager against a simulated mixer that reads the runtime's virtual clock, so
// fades, delays and the ends of sounds come about only as frames advance. SetUp puts sounds of
// known length straight into the manager's handler map, which spares the playback tests any files;
// the outcome is read from the mixer's channel states and its call log. Channel 1 carries
// ambience, 2 music and 3 narration, and effects go above the four reserved channels. The mixer
// and the configuration are in place before the manager's init, and teardown drops the manager
// first.
class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::resetRuntime();
    sim =
        std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); });
    engine::setMixer(sim);
    fabula::gConfig = std::make_shared<fabula::Config>("es");
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
    sm = std::make_unique<SoundManager>();
    sm->init();
    give("n1", 2000);
    give("n2", 3000);
    give("m1", 10000);
    give("m2", 10000);
    give("amb", 4000);
    give("fx", 300);
    // Drops whatever the setup wrote to the call log, so that a test's searches match its own
    // calls alone.
    sim->clearCalls();
  }
  void TearDown() override {
    sm.reset();
    fabula::gConfig.reset();
    // The sink captured this fixture, so it has to go before the fixture does.
    engine::setLogSink({});
    engine::setMixer(nullptr);
    engine::resetRuntime();
  }
  // Assigns rather than inserts, so a repeated id replaces the earlier sound. It dereferences the
  // handler map and must not be used after destroy, which leaves no map.
  void give(const std::string& id, double ms) { (*sm->pHandlers)[id] = sim->makeSound(id, ms); }
  // Steps whole frames until at least ms have passed, so it may overshoot by part of a frame. The
  // 1e-6 keeps rounding in the summed frame times from costing an extra frame.
  void waitMs(double ms) {
    const double end = engine::runtime().clock().nowMs() + ms;
    while (engine::runtime().clock().nowMs() + 1e-6 < end) engine::runtime().advanceFrame();
  }
  // A substring search over the log: it tells neither how often nor in which order a call came.
  bool called(const std::string& text) const {
    return std::any_of(sim->calls().begin(), sim->calls().end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }

  std::shared_ptr<engine::SimulatedMixer> sim;
  std::unique_ptr<SoundManager> sm;
  std::vector<std::string> lines;
};

TEST_F(Sound, InitSetsTheVolumesAndReservesFourChannels) {
  EXPECT_DOUBLE_EQ(sim->getVolume(1), 0.05);
  EXPECT_DOUBLE_EQ(sim->getVolume(2), 0.1);
  EXPECT_DOUBLE_EQ(sim->getVolume(3), 1);
  EXPECT_EQ(sim->reservedChannels(), 4);
  // Starts at the last reserved channel and later holds the channel of the latest effect, 5 for
  // the first one.
  EXPECT_EQ(sm->pFXChannel, 4);
}

TEST_F(Sound, ASecondNarrationCutsTheFirstAtFullVolume) {
  sm->playVoiceOff("n1");
  waitMs(500);
  // Lowered on purpose, so that the 1 expected below must come from the second start.
  sim->setVolume(3, 0.2);
  sm->playVoiceOff("n2");
  EXPECT_TRUE(called("play 3 n2 loops=0"));
  EXPECT_DOUBLE_EQ(sim->getVolume(3), 1);
  // n2 runs its own 3 s from now, not what was left of n1.
  waitMs(2900);
  EXPECT_TRUE(sim->isPlaying(3));
  // Makes 3100 ms in all, just past the 3000 ms of n2. The 1500 ms left of n1 would have run out
  // before the check above.
  waitMs(200);
  EXPECT_FALSE(sim->isActive(3));
}

TEST_F(Sound, MusicFadesIntoMusic) {
  sm->playMusic("m1", -1);
  EXPECT_TRUE(sim->isPlaying(2));
  EXPECT_DOUBLE_EQ(sim->getVolume(2), 0.1);
  sim->clearCalls();
  sm->playMusic("m2", -1);
  EXPECT_TRUE(called("fadeOut 2 500"));
  EXPECT_FALSE(called("m2"));
  // The fade ends at 500 ms and m2 starts at 600 ms, so the channel is empty for a moment in
  // between.
  waitMs(500);
  EXPECT_FALSE(sim->isActive(2));  // faded out
  EXPECT_FALSE(called("m2"));
  waitMs(100);  // 600 ms after the request
  EXPECT_TRUE(called("play 2 m2 loops=-1"));
  EXPECT_TRUE(sim->isPlaying(2));
  EXPECT_DOUBLE_EQ(sim->getVolume(2), 0.1);
}

TEST_F(Sound, MusicSettingOffLeavesMusicPausedAndUnresumable) {
  fabula::gConfig->pMusicOn = false;
  sm->playMusic("m1", 0);
  // The sound takes its channel and is paused there, so resumeMusic can continue it once the
  // setting is on, without a new start.
  EXPECT_TRUE(sim->isActive(2));
  EXPECT_TRUE(sim->isPaused(2));
  sm->resumeMusic();
  EXPECT_TRUE(sim->isPaused(2));
  // An ambience start pauses music that plays on channel 2; the ambience itself plays.
  fabula::gConfig->pMusicOn = true;
  sm->resumeMusic();
  EXPECT_TRUE(sim->isPlaying(2));
  fabula::gConfig->pMusicOn = false;
  sm->playAmbience("amb");
  EXPECT_TRUE(sim->isPaused(2));
  EXPECT_TRUE(sim->isPlaying(1));
  EXPECT_TRUE(called("play 1 amb loops=-1"));
  EXPECT_DOUBLE_EQ(sim->getVolume(1), 0.05);
}

TEST_F(Sound, VoiceSettingOffPausesNarrationButKeepsItsLength) {
  fabula::gConfig->pVoiceOn = false;
  sm->playVoiceOff("n1");
  EXPECT_TRUE(sim->isActive(3));
  EXPECT_TRUE(sim->isPaused(3));
  ASSERT_TRUE(sm->getDuration("n1"));
  EXPECT_DOUBLE_EQ(*sm->getDuration("n1"), 2000);
  // Effects and ambience are not touched by either setting.
  fabula::gConfig->pMusicOn = false;
  sm->playFX("fx");
  EXPECT_TRUE(sim->isPlaying(sm->pFXChannel));
}

TEST_F(Sound, AmbienceStopPauseResume) {
  sm->resumeAmbience();  // nothing on the channel: nothing happens
  EXPECT_FALSE(sim->isActive(1));
  sm->playAmbience("amb");
  // The sound lasts 4000 ms, so after 9000 ms it is in its third pass.
  waitMs(9000);  // loops without end
  EXPECT_TRUE(sim->isPlaying(1));
  sm->pauseAmbience();
  EXPECT_TRUE(sim->isPaused(1));
  sm->resumeAmbience();
  EXPECT_TRUE(sim->isPlaying(1));
  sm->stopAmbience();
  EXPECT_FALSE(sim->isActive(1));
  // Stopping frees the channel, unlike pausing, so there is nothing left to resume.
  sm->resumeAmbience();
  EXPECT_FALSE(sim->isActive(1));
}

TEST_F(Sound, EffectsTakeAFreeChannelAboveTheReservedOnes) {
  // Channel 5 is the first one above the reserved four; the odd volume shows that playFX sets it
  // to 1.
  sim->setVolume(5, 0.3);
  sm->playFX("fx", 0, "ignored");
  EXPECT_EQ(sm->pFXChannel, 5);
  EXPECT_DOUBLE_EQ(sim->getVolume(5), 1);
  // No time has passed, so the first effect still holds channel 5 and this one gets 6.
  sm->playFX("fx", 2);
  EXPECT_EQ(sm->pFXChannel, 6);
  EXPECT_TRUE(called("play 6 fx loops=2"));
  sim->clearCalls();
  // An unknown id makes no mixer call at all and leaves the last effect's channel number as it
  // was.
  sm->playFX("nothing");
  EXPECT_TRUE(sim->calls().empty());
  EXPECT_EQ(sm->pFXChannel, 6);
}

TEST_F(Sound, UnknownIdsPlayNothing) {
  sm->playVoiceOff("n1");
  // The channel is stopped first, then nothing is found to play on it.
  EXPECT_FALSE(sm->forcePlaySound("missing", 3, 0, 1));
  EXPECT_FALSE(sim->isActive(3));
  EXPECT_FALSE(sm->getDuration("missing"));
  EXPECT_FALSE(sm->getHandlerById("missing"));
}

TEST_F(Sound, DestroyStopsAndFreesEverything) {
  sm->playMusic("m1", -1);
  sm->playAmbience("amb");
  sm->playVoiceOff("n1");
  sm->playFX("fx", -1);
  const int fxChannel = sm->pFXChannel;
  // Held by the test, so that it can still be asked after destroy whether the sound was unloaded
  // and not merely dropped from the map.
  auto n1 = sm->getHandlerById("n1");
  // Channel 2 is busy with m1, so this start is still pending when destroy runs.
  sm->playMusic("m2", -1);  // delayed by 600 ms
  sm->destroy();
  for (int c : {1, 2, 3, fxChannel}) EXPECT_FALSE(sim->isActive(c)) << c;
  EXPECT_FALSE(sm->pHandlers);
  EXPECT_FALSE(n1->isLoaded());
  EXPECT_FALSE(sm->getDuration("n1"));
  waitMs(700);  // the delayed start finds no sound
  EXPECT_FALSE(sim->isActive(2));
  sm->destroy();  // twice: harmless

  // A new preload starts a fresh map.
  const std::string file = "resource/sound/tap.mp3";
  engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
  sm->preload("tap", file, engine::Folder::Resource);
  ASSERT_TRUE(sm->pHandlers);
  EXPECT_EQ(sm->pHandlers->size(), 1u);
  ASSERT_TRUE(sm->getDuration("tap"));
  EXPECT_GT(*sm->getDuration("tap"), 0);
}

TEST_F(Sound, PreloadReplacesAndAMissingFileLeavesNoSound) {
  engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
  sm->preload("s", "resource/sound/tap.mp3", engine::Folder::Resource);
  // The -1 turns a failed load into a failed comparison below instead of a read from an empty
  // optional.
  const double tap = sm->getDuration("s").value_or(-1);
  sm->preload("s", "resource/sound/crowd.mp3", engine::Folder::Resource);
  const double crowd = sm->getDuration("s").value_or(-1);
  EXPECT_GT(tap, 0);
  // The longer duration under the same id shows that the second load took the place of the first.
  EXPECT_GT(crowd, tap);
  lines.clear();
  // A failed load also removes the sound the id had before, and logs a single line.
  sm->preload("s", "resource/sound/none.mp3", engine::Folder::Resource);
  EXPECT_FALSE(sm->getHandlerById("s"));
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(Sound, PauseAndResumeOnlyActOnTheRightState) {
  sm->resumeMusic();  // nothing active
  EXPECT_FALSE(sim->isActive(2));
  sm->playMusic("m1", 0);
  sm->pauseMusic();
  // A second pause must not act as a toggle and set the music going again.
  sm->pauseMusic();
  EXPECT_TRUE(sim->isPaused(2));
  sm->resumeMusic();
  EXPECT_TRUE(sim->isPlaying(2));
  sm->stopMusic();
  EXPECT_FALSE(sim->isActive(2));
  sm->playVoiceOff("n1");
  sm->pauseVoiceOff();
  EXPECT_TRUE(sim->isPaused(3));
  // A paused sound still occupies its channel, so stopping has to work from that state too.
  sm->stopVoiceOff();
  EXPECT_FALSE(sim->isActive(3));
}

}  // namespace
