// SDL_mixer chunk loading shared by both mixer backends: the SDL backend keeps the chunk,
// the simulated backend only needs its decoded length, so both agree on every duration.
#pragma once

#include <optional>
#include <string>

#include "engine/audio/decoder.h"

struct Mix_Chunk;

namespace engine::audio_detail {

// Loads a whole sound (wav, mp3, ogg) into the open mixer's format. Prints one line and
// gives null when the file is missing or cannot be decoded.
Mix_Chunk* loadChunk(const std::string& path);
// Length of the decoded chunk in ms, in the open mixer's format.
double chunkDurationMs(const Mix_Chunk* chunk);

// The format sounds are decoded to: the open mixer's, or the one the silent decoding device
// would open with.
PcmFormat decodeFormat();

// Decoded length of a sound file without keeping its samples. Needs a mixer device: uses the
// open one, or opens SDL's silent "dummy" driver when none is open. One line on failure.
std::optional<double> decodeDurationMs(const std::string& path);

// The silent device opened for decoding; the SDL backend closes it before it opens the
// real one, and the last simulated mixer closes it when it goes.
void acquireDecoderDevice();
void releaseDecoderDevice();
void closeDecoderDevice();

}  // namespace engine::audio_detail
