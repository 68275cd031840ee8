// The app's mixer on SDL_mixer: 32 channels, sounds decoded whole into memory.
// SDL_mixer counts channels from 0 and calls "finished" on its audio thread; this class
// maps the numbering and queues those calls until pump() runs them on the frame thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/mixer.h"

struct Mix_Chunk;

namespace engine {

class SdlSound;

class SdlMixer final : public Mixer {
 public:
  // Opens the audio device (SDL_AUDIODRIVER chooses the driver). Null, after one line,
  // when no device can be opened. Only one may exist at a time.
  static std::shared_ptr<SdlMixer> open();
  ~SdlMixer() override;
  SdlMixer(const SdlMixer&) = delete;
  SdlMixer& operator=(const SdlMixer&) = delete;

  SoundHandle loadSound(const std::string& path) override;
  SoundHandle loadStretched(const std::string& path, double tempo) override;
  void dispose(const SoundHandle& sound) override;
  int play(const SoundHandle& sound, const PlayOptions& options = {}) override;
  void stop(int channel = 0) override;
  void pause(int channel = 0) override;
  void resume(int channel = 0) override;
  void fadeOut(int channel, double ms) override;
  void setVolume(int channel, double volume) override;
  double getVolume(int channel) const override;
  void reserveChannels(int n) override;
  int reservedChannels() const override { return reserved_; }
  bool isActive(int channel) const override;
  bool isPlaying(int channel) const override;
  bool isPaused(int channel) const override;
  std::optional<double> playingPosition(int channel) const override;
  void pump() override;

 private:
  struct Play {
    std::function<void(const ChannelEnd&)> onComplete;
    bool stopped = false;  // ended by us, not by running out
    bool fading = false;
    const Mix_Chunk* whole = nullptr;  // the sound's own chunk
    std::shared_ptr<Mix_Chunk> part;   // a window onto it, when only a part plays
    double startMs = 0;                // where in the sound the part begins
    uint64_t passBytes = 0;            // one pass of what plays
  };

  friend class SdlSound;
  SdlMixer() = default;
  // Halts a busy channel, marking its play as stopped; SDL then reports it as finished.
  void halt(int channel);
  void freeSound(SdlSound& sound);
  SoundHandle keep(std::shared_ptr<SdlSound> sound);

  std::array<std::deque<Play>, kChannels + 1> plays_;
  std::array<double, kChannels + 1> volume_{};
  // Bytes of each channel's sound mixed since it started, counted on SDL's audio thread.
  std::array<std::atomic<uint64_t>, kChannels + 1> mixed_{};
  std::vector<std::weak_ptr<SdlSound>> sounds_;
  int reserved_ = 0;
  bool initSdl_ = false;
};

}  // namespace engine
