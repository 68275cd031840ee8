// Sounds decoded in the background: the same samples as SDL_mixer's own loader, the same
// lengths and plays in both mixers when many load at once, and the same one-line failures.
#include "engine/audio/decoder.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/audio/internal/chunk.h"
#include "engine/audio/internal/sdlmixer.h"
#include "engine/audio/simmixer.h"
#include "engine/core/log.h"
#include "soundfiles.h"

namespace {

namespace ad = engine::audio_detail;

const char* kAppSounds[] = {"mainmusic", "finishpuzzlemusic", "tap", "snap", "sparkle",
                            "crowd",     "quillabee"};

std::string appSound(const char* key) {
  return std::string(FABULA_SOURCE_DIR) + "/assets/resource/sound/" + key + ".mp3";
}

class DecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dir = testsound::outDir("decoder");
    testsound::writeWav(dir + "/tone.wav", 900, 44100, 1);
    testsound::writeWav(dir + "/tone32.wav", 650, 32000, 2);
    lame = testsound::haveTool("lame");
    if (!lame) return;
    auto run = [](const std::string& cmd) { return std::system(cmd.c_str()) == 0; };
    lame = run("lame --quiet " + dir + "/tone.wav " + dir + "/mono.mp3") &&
           run("lame --quiet " + dir + "/tone32.wav " + dir + "/stereo32k.mp3") &&
           run("lame --quiet --tt Title --ta Artist --add-id3v2 " + dir + "/tone.wav " + dir +
               "/tagged.mp3");
    // An APE tag at the end: left to SDL_mixer, which cuts it off before decoding.
    std::ifstream in(dir + "/mono.mp3", std::ios::binary);
    std::ofstream(dir + "/ape.mp3", std::ios::binary)
        << in.rdbuf() << std::string("APETAGEX\xd0\x07\0\0", 12) << std::string(20, '\0');
  }
  void SetUp() override {
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override { engine::setLogSink({}); }
  static std::string dir;
  static bool lame;
  std::vector<std::string> lines;
};
std::string DecoderTest::dir;
bool DecoderTest::lame = false;

TEST_F(DecoderTest, GivesTheSamplesOfSdlMixersOwnLoader) {
  auto mix = engine::SdlMixer::open();
  ASSERT_TRUE(mix);
  std::vector<std::string> files;
  for (const char* k : kAppSounds) files.push_back(appSound(k));
  if (lame)
    for (const char* f : {"/mono.mp3", "/stereo32k.mp3", "/tagged.mp3"}) files.push_back(dir + f);
  // All started before any is waited for, as at start-up.
  std::vector<ad::DecodeJobPtr> jobs;
  for (const auto& f : files) jobs.push_back(ad::startDecode(f, ad::decodeFormat(), true));
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    ASSERT_TRUE(jobs[i]) << "not decoded in the background";
    Mix_Chunk* chunk = Mix_LoadWAV(files[i].c_str());
    ASSERT_TRUE(chunk);
    jobs[i]->wait();
    EXPECT_TRUE(jobs[i]->error().empty()) << jobs[i]->error();
    const auto& got = jobs[i]->samples();
    ASSERT_EQ(got.size(), chunk->alen);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), chunk->abuf)) << "different samples";
    EXPECT_NEAR(jobs[i]->durationMs(), ad::chunkDurationMs(chunk), 1e-9);
    Mix_FreeChunk(chunk);
  }
  EXPECT_TRUE(lines.empty());
}

TEST_F(DecoderTest, LeavesOtherFilesToSdlMixer) {
  std::ofstream(dir + "/text.mp3") << "this is not a sound";
  std::vector<std::string> files = {dir + "/tone.wav", dir + "/text.mp3", dir + "/missing.mp3"};
  if (lame) files.push_back(dir + "/ape.mp3");
  for (const auto& f : files) EXPECT_FALSE(ad::startDecode(f, ad::PcmFormat{}, true)) << f;
  EXPECT_TRUE(lines.empty()) << "the ordinary loader reports them";
}

// Loads every app sound and a missing file at once, then the same files one by one the way
// sounds were loaded before: lengths must agree to the sample.
TEST_F(DecoderTest, ManySoundsAtOnceInTheSdlMixer) {
  auto mix = engine::SdlMixer::open();
  ASSERT_TRUE(mix);
  std::vector<engine::SoundHandle> sounds;
  for (const char* k : kAppSounds) sounds.push_back(mix->loadSound(appSound(k)));
  auto missing = mix->loadSound(dir + "/missing.mp3");
  EXPECT_FALSE(missing);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("missing.mp3"), std::string::npos) << lines[0];
  auto dropped = mix->loadSound(appSound("mainmusic"));  // let go while it may still decode
  dropped.reset();
  for (size_t i = 0; i < sounds.size(); ++i) {
    SCOPED_TRACE(kAppSounds[i]);
    ASSERT_TRUE(sounds[i]);
    Mix_Chunk* before = ad::loadChunk(appSound(kAppSounds[i]));
    ASSERT_TRUE(before);
    EXPECT_DOUBLE_EQ(mix->getDuration(sounds[i]), ad::chunkDurationMs(before));
    Mix_FreeChunk(before);
  }
  const int channel = mix->play(sounds[0], {.channel = 2, .loops = -1});
  EXPECT_EQ(channel, 2);
  EXPECT_TRUE(mix->isPlaying(2));
  mix->dispose(sounds[0]);
  EXPECT_FALSE(mix->isActive(2));
  EXPECT_EQ(mix->play(sounds[0]), 0);
  auto late = mix->loadSound(appSound("crowd"));
  mix->dispose(late);  // disposed before anything waited for it
  EXPECT_EQ(mix->getDuration(late), 0);
  mix->pump();
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(DecoderTest, ManySoundsAtOnceInTheSimulatedMixer) {
  double t = 0;
  engine::SimulatedMixer sim([&] { return t; });
  std::vector<engine::SoundHandle> sounds;
  for (const char* k : kAppSounds) sounds.push_back(sim.loadSound(appSound(k)));
  EXPECT_FALSE(sim.loadSound(dir + "/missing.mp3"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("missing.mp3"), std::string::npos) << lines[0];
  // The calls in their order, whatever order the decoding ends in.
  ASSERT_EQ(sim.calls().size(), 8u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(sim.calls()[i], "0 load " + appSound(kAppSounds[i]));
  EXPECT_EQ(sim.calls()[7], "0 load " + dir + "/missing.mp3 failed");
  for (size_t i = 0; i < sounds.size(); ++i) {
    SCOPED_TRACE(kAppSounds[i]);
    ASSERT_TRUE(sounds[i]);
    auto before = ad::decodeDurationMs(appSound(kAppSounds[i]));
    ASSERT_TRUE(before);
    EXPECT_DOUBLE_EQ(sim.getDuration(sounds[i]), *before);
  }
  // A play ends once the decoded length has gone by.
  const double tap = sim.getDuration(sounds[2]);
  ASSERT_GT(tap, 0);
  bool completed = false;
  ASSERT_EQ(sim.play(sounds[2],
                     {.channel = 4,
                      .onComplete = [&](const engine::ChannelEnd& e) { completed = e.completed; }}),
            4);
  t = tap - 1;
  EXPECT_TRUE(sim.isPlaying(4));
  t = tap + 1;
  sim.pump();
  EXPECT_TRUE(completed);
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
