// Time-stretching of decoded sound (SoundTouch): a voice played slower or faster without
// sounding lower or higher. The result is exactly frames / tempo frames long, so a time t in
// the original lies at t / tempo in the stretched sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// The tempos a sound may be stretched to; others are brought into this range.
inline constexpr double kMinTempo = 0.5, kMaxTempo = 2.0;
double clampTempo(double tempo);

// Frames the stretch of `frames` frames at `tempo` gives.
size_t stretchedFrames(size_t frames, double tempo);

// Interleaved signed 16-bit samples of `channels` channels at `rate` Hz, stretched. A tempo
// of 1 (or an empty or malformed input) gives the samples unchanged. Channels that hold the
// same signal (a mono recording played in stereo) are stretched once and copied.
std::vector<int16_t> timeStretch(const std::vector<int16_t>& samples, int channels, int rate,
                                 double tempo);
// The same in place on the raw bytes of such samples in the machine's byte order (the
// mixers' format).
void timeStretchBytes(std::vector<uint8_t>& bytes, int channels, int rate, double tempo);

}  // namespace engine
