// Time-stretching: the stretched length, the pitch kept (a tone keeps its frequency), a
// moment of the original found at its time divided by the tempo, and the inputs left alone.
#include "engine/audio/timestretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using engine::timeStretch;

namespace {

constexpr int kRate = 44100;

// Interleaved tones, one frequency per channel (0 Hz: silence), of a length in seconds.
std::vector<int16_t> tones(const std::vector<double>& hz, double seconds) {
  const size_t frames = static_cast<size_t>(seconds * kRate);
  std::vector<int16_t> out(frames * hz.size());
  for (size_t f = 0; f < frames; ++f)
    for (size_t c = 0; c < hz.size(); ++c)
      out[f * hz.size() + c] =
          static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * hz[c] * f / kRate)));
  return out;
}

// Frequency of one channel from its rising zero crossings, skipping the first and last tenth.
double frequency(const std::vector<int16_t>& s, int channels, int channel) {
  const size_t frames = s.size() / channels;
  const size_t a = frames / 10, b = frames - frames / 10;
  int crossings = 0;
  for (size_t f = a + 1; f < b; ++f)
    crossings += s[(f - 1) * channels + channel] < 0 && s[f * channels + channel] >= 0;
  return crossings * double(kRate) / (b - a);
}

// Where a channel first gets loud, in seconds.
double onset(const std::vector<int16_t>& s, int channels) {
  for (size_t f = 0; f * channels < s.size(); ++f)
    if (std::abs(s[f * channels]) > 3000) return double(f) / kRate;
  return -1;
}

}  // namespace

TEST(TimeStretch, KeepsThePitchAndGivesTheStretchedLength) {
  const struct {
    std::vector<double> hz;
    double tempo;
  } cases[] = {
      {{440}, 0.75},
      {{440}, 1.25},
      {{440, 440}, 0.75},  // a mono voice played in stereo
      {{440, 660}, 1.25},  // two different channels
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hz.size()) + " channels at " + std::to_string(c.tempo));
    const int channels = static_cast<int>(c.hz.size());
    const auto in = tones(c.hz, 2.0);
    const auto out = timeStretch(in, channels, kRate, c.tempo);
    EXPECT_EQ(out.size() / channels, engine::stretchedFrames(in.size() / channels, c.tempo));
    EXPECT_EQ(out.size() % channels, 0u);
    for (int ch = 0; ch < channels; ++ch)
      EXPECT_NEAR(frequency(out, channels, ch), c.hz[ch], c.hz[ch] * 0.02) << "channel " << ch;
  }
}

TEST(TimeStretch, AMomentOfTheOriginalComesAtItsTimeDividedByTheTempo) {
  // Silence, then a tone from 1.2 s: sentence timings divide their times by the tempo.
  auto in = tones({0}, 1.2);
  const auto tone = tones({500}, 1.0);
  in.insert(in.end(), tone.begin(), tone.end());
  for (double tempo : {0.75, 1.25}) {
    SCOPED_TRACE(tempo);
    const auto out = timeStretch(in, 1, kRate, tempo);
    EXPECT_NEAR(onset(out, 1), 1.2 / tempo, 0.03);
  }
}

TEST(TimeStretch, LeavesTheSamplesAloneAtNormalSpeedOrWhenTheyAreNotSound) {
  const auto in = tones({440}, 0.3);
  EXPECT_EQ(timeStretch(in, 1, kRate, 1.0), in);
  EXPECT_EQ(timeStretch(in, 0, kRate, 1.25), in);
  EXPECT_EQ(timeStretch(in, 1, 0, 1.25), in);
  EXPECT_TRUE(timeStretch({}, 2, kRate, 1.25).empty());
  // Tempos outside what a voice bears are brought into range; nonsense means normal speed.
  EXPECT_EQ(engine::clampTempo(NAN), 1);
  EXPECT_EQ(engine::clampTempo(10), engine::kMaxTempo);
  EXPECT_EQ(engine::clampTempo(0), engine::kMinTempo);
  EXPECT_EQ(engine::stretchedFrames(44100, 1.25), 35280u);
}
