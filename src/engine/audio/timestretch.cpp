// Time-stretching with SoundTouch's tempo change (overlap-add of short pieces of the signal at
// the places where they match best), tuned for speech.
#include "engine/audio/timestretch.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {
namespace {

// Shorter pieces than SoundTouch's defaults (made for music) suit a voice; the quick search
// for where pieces match keeps a scene's narration well under a frame's time per minute.
constexpr int kSequenceMs = 40, kSeekWindowMs = 15, kOverlapMs = 8;
constexpr size_t kBlockFrames = 8192;

// In stretches without an early way out, which lets the compiler use vector instructions.
bool channelsAlike(const std::vector<int16_t>& s, int channels) {
  const size_t frames = s.size() / channels;
  constexpr size_t kStretch = 4096;
  for (size_t a = 0; a < frames; a += kStretch) {
    const size_t b = std::min(frames, a + kStretch);
    int differ = 0;
    if (channels == 2)
      for (size_t f = a; f < b; ++f) differ |= s[2 * f] ^ s[2 * f + 1];
    else
      for (size_t f = a; f < b; ++f)
        for (int c = 1; c < channels; ++c) differ |= s[f * channels] ^ s[f * channels + c];
    if (differ) return false;
  }
  return true;
}

int16_t toSample(float v) {
  v = std::min(32767.f, std::max(-32768.f, v * 32768.f));
  return static_cast<int16_t>(static_cast<int>(v + std::copysign(0.5f, v)));
}

}  // namespace

double clampTempo(double tempo) {
  if (!std::isfinite(tempo)) return 1;
  return std::clamp(tempo, kMinTempo, kMaxTempo);
}

size_t stretchedFrames(size_t frames, double tempo) {
  return static_cast<size_t>(std::llround(static_cast<double>(frames) / clampTempo(tempo)));
}

std::vector<int16_t> timeStretch(const std::vector<int16_t>& samples, int channels, int rate,
                                 double tempo) {
  tempo = clampTempo(tempo);
  if (tempo == 1 || channels <= 0 || rate <= 0 || samples.size() < static_cast<size_t>(channels))
    return samples;
  const size_t frames = samples.size() / channels;
  const bool alike = channels > 1 && channelsAlike(samples, channels);
  const int work = alike ? 1 : channels;

  soundtouch::SoundTouch st;
  st.setSampleRate(static_cast<unsigned>(rate));
  st.setChannels(static_cast<unsigned>(work));
  st.setTempo(tempo);
  st.setSetting(SETTING_USE_QUICKSEEK, 1);
  // The pitch stays, so nothing is resampled: its anti-alias filter would only cost time.
  st.setSetting(SETTING_USE_AA_FILTER, 0);
  st.setSetting(SETTING_SEQUENCE_MS, kSequenceMs);
  st.setSetting(SETTING_SEEKWINDOW_MS, kSeekWindowMs);
  st.setSetting(SETTING_OVERLAP_MS, kOverlapMs);

  // Block by block, in and out, so no copy of the whole sound in floats is ever made. The
  // length is set by the tempo alone: flush() pads the end with what it had buffered.
  std::vector<int16_t> out(stretchedFrames(frames, tempo) * channels, 0);
  size_t written = 0;
  std::vector<float> block(kBlockFrames * work);
  auto take = [&] {
    for (unsigned got; (got = st.receiveSamples(block.data(), kBlockFrames)) > 0;) {
      const size_t n = std::min<size_t>(got, (out.size() - written) / channels);
      int16_t* to = out.data() + written;
      if (work == channels) {
        for (size_t i = 0; i < n * work; ++i) to[i] = toSample(block[i]);
      } else if (channels == 2) {  // the one channel stretched, copied to the other
        for (size_t f = 0; f < n; ++f) to[2 * f] = to[2 * f + 1] = toSample(block[f]);
      } else {
        for (size_t f = 0; f < n; ++f)
          for (int c = 0; c < channels; ++c) to[f * channels + c] = toSample(block[f]);
      }
      written += n * channels;
    }
  };
  constexpr float kIn = 1 / 32768.f;
  for (size_t at = 0; at < frames; at += kBlockFrames) {
    const size_t n = std::min(kBlockFrames, frames - at);
    const int16_t* from = samples.data() + at * channels;
    if (work == channels)
      for (size_t i = 0; i < n * work; ++i) block[i] = from[i] * kIn;
    else
      for (size_t f = 0; f < n; ++f) block[f] = from[f * channels] * kIn;
    st.putSamples(block.data(), static_cast<unsigned>(n));
    take();
  }
  st.flush();
  take();
  return out;
}

void timeStretchBytes(std::vector<uint8_t>& bytes, int channels, int rate, double tempo) {
  if (clampTempo(tempo) == 1) return;
  std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
  samples = timeStretch(samples, channels, rate, tempo);
  bytes.resize(samples.size() * sizeof(int16_t));
  std::memcpy(bytes.data(), samples.data(), bytes.size());
}

}  // namespace engine
