// Decoding through SDL_mixer, which can only decode once a device is open; headless runs
// and tests open the silent "dummy" driver for that and never touch a sound card.
#include "engine/audio/internal/chunk.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <mutex>

#include "engine/core/folders.h"
#include "engine/core/log.h"

namespace engine::audio_detail {
namespace {

// Loads sounds through SDL_mixer and measures their length, opening a mixer of its own only when
// none is open. Two flags remember what was opened here, so closing never touches a mixer that
// belongs to someone else. The mutex guards the flags and the user count; functions ending in
// Locked expect the caller to hold it.
std::mutex gDecoderMutex;
int gDecoderUsers = 0;
bool gDecoderOpen = false;     // we opened the mixer for decoding
bool gDecoderInitSdl = false;  // and initialised SDL audio for it

bool openDecoderLocked() {
  // Returns with both flags still false, so closeDecoderLocked leaves that mixer alone.
  if (Mix_QuerySpec(nullptr, nullptr, nullptr) != 0) return true;  // someone's mixer is open
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    int rc = SDL_InitSubSystem(SDL_INIT_AUDIO);
    // The hint is dropped right after the start, successful or not, so a later audio start can
    // choose a real driver.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (rc != 0) {
      log(std::string("[audio] cannot start the sound decoder: ") + SDL_GetError());
      return false;
    }
    gDecoderInitSdl = true;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log(std::string("[audio] cannot start the sound decoder: ") + Mix_GetError());
    // Undoes only a start made by this code; audio that was already running stays up.
    if (gDecoderInitSdl) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gDecoderInitSdl = false;
    return false;
  }
  gDecoderOpen = true;
  return true;
}

void closeDecoderLocked() {
  if (gDecoderOpen) Mix_CloseAudio();
  if (gDecoderInitSdl) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  gDecoderOpen = false;
  gDecoderInitSdl = false;
}

}  // namespace

Mix_Chunk* loadChunk(const std::string& path) {
  if (!fileExists(path)) {
    log("[audio] sound file not found: " + path);
    return nullptr;
  }
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) log("[audio] cannot decode sound " + path + ": " + Mix_GetError());
  return chunk;
}

// Mix_LoadWAV converts to the open device's format, so the length follows from that format: 44100
// Hz, stereo, 16-bit is 176.4 bytes per ms, and 88200 bytes last 500 ms. Gives 0 for a null chunk
// or with no mixer open.
double chunkDurationMs(const Mix_Chunk* chunk) {
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (!chunk || Mix_QuerySpec(&freq, &format, &channels) == 0 || freq <= 0 || channels <= 0)
    return 0;
  double bytesPerMs = freq * channels * (SDL_AUDIO_BITSIZE(format) / 8) / 1000.0;
  return bytesPerMs > 0 ? chunk->alen / bytesPerMs : 0;
}

// With no mixer open, answers the format openDecoderLocked would ask for.
PcmFormat decodeFormat() {
  PcmFormat f{44100, MIX_DEFAULT_FORMAT, 2};
  int freq = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_QuerySpec(&freq, &format, &channels) != 0) f = PcmFormat{freq, format, channels};
  return f;
}

std::optional<double> decodeDurationMs(const std::string& path) {
  std::lock_guard<std::mutex> lock(gDecoderMutex);
  if (!fileExists(path)) {
    log("[audio] sound file not found: " + path);
    return std::nullopt;
  }
  // The decoder stays open afterwards, so further measurements skip the start; a release by the
  // last user or closeDecoderDevice ends it.
  if (!openDecoderLocked()) return std::nullopt;
  Mix_Chunk* chunk = loadChunk(path);
  if (!chunk) return std::nullopt;
  double ms = chunkDurationMs(chunk);
  Mix_FreeChunk(chunk);
  return ms;
}

void acquireDecoderDevice() {
  std::lock_guard<std::mutex> lock(gDecoderMutex);
  ++gDecoderUsers;
}

void releaseDecoderDevice() {
  std::lock_guard<std::mutex> lock(gDecoderMutex);
  if (--gDecoderUsers <= 0) {
    gDecoderUsers = 0;
    closeDecoderLocked();
  }
}

void closeDecoderDevice() {
  std::lock_guard<std::mutex> lock(gDecoderMutex);
  closeDecoderLocked();
}

}  // namespace engine::audio_detail
