// Audio channels: the one mixer interface the app plays sounds through.
// Two backends implement it: SDL_mixer for the window and a simulated mixer that follows a
// given clock and records calls, for headless runs and tests. Channels are numbered 1..32.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

// A sound loaded whole into memory. A failed load gives a null handle; playing it does nothing.
// Its samples may still be decoding in the background; anything that needs them (its length,
// playing it) waits until they are ready.
class Sound {
 public:
  virtual ~Sound() = default;
  const std::string& path() const { return path_; }
  // Length of one pass in milliseconds; 0 once disposed.
  double durationMs() const {
    settle();
    return durationMs_;
  }
  // False once disposed, or when the background decoding failed after all.
  bool isLoaded() const {
    settle();
    return loaded_;
  }

 protected:
  Sound(std::string path, double durationMs)
      : path_(std::move(path)), durationMs_(durationMs), loaded_(true) {}
  // A sound still decoding: finishDecode() runs once, on the frame thread, when first needed.
  explicit Sound(std::string path) : path_(std::move(path)), pending_(true) {}
  // Waits for the samples, then calls decoded() or decodeFailed().
  virtual void finishDecode() {}
  void decoded(double durationMs) {
    durationMs_ = durationMs;
    loaded_ = true;
  }
  void decodeFailed() {
    durationMs_ = 0;
    loaded_ = false;
  }
  bool decoding() const { return pending_; }
  void settle() const {
    if (!pending_) return;
    pending_ = false;
    const_cast<Sound*>(this)->finishDecode();  // handles are never made const
  }
  void markDisposed() {
    settle();
    loaded_ = false;
    durationMs_ = 0;
  }

 private:
  std::string path_;
  double durationMs_ = 0;
  bool loaded_ = false;
  mutable bool pending_ = false;
};
using SoundHandle = std::shared_ptr<Sound>;

// How a channel's sound ended, given to the play's completion callback on the frame thread.
struct ChannelEnd {
  int channel = 0;
  // True when the sound ran to its end; false when it was stopped, faded out, replaced or disposed.
  bool completed = false;
};

struct PlayOptions {
  int channel = 0;  // 0: the first free channel that is not reserved
  int loops = 0;    // 0 plays once, -1 repeats forever, n repeats n more times
  double fadeInMs = 0;
  std::function<void(const ChannelEnd&)> onComplete = nullptr;
  // Only a part of the sound, from startMs to endMs (its end when absent); loops repeat the
  // part. Limited to the sound.
  double startMs = 0;
  std::optional<double> endMs = std::nullopt;
};

class Mixer {
 public:
  static constexpr int kChannels = 32;
  virtual ~Mixer() = default;

  // Missing or unreadable files print one line and give a null handle.
  virtual SoundHandle loadSound(const std::string& path) = 0;
  // A voice to be heard `tempo` times as fast at the same pitch: stretched once, as it
  // loads, and from then on a sound like any other whose length is the stretched one. A tempo
  // of 1 loads the file as it is.
  virtual SoundHandle loadStretched(const std::string& path, double tempo) = 0;
  // Stops the channels playing the sound and frees its data; the handle then plays nothing.
  virtual void dispose(const SoundHandle& sound) = 0;
  // Length of one pass in ms; 0 for a null or disposed handle.
  double getDuration(const SoundHandle& sound) const { return sound ? sound->durationMs() : 0; }

  // Returns the channel the sound plays on, or 0 when nothing plays (null sound, bad channel,
  // every unreserved channel busy). A busy explicit channel is stopped first.
  virtual int play(const SoundHandle& sound, const PlayOptions& options = {}) = 0;
  // Channel 0 means every channel.
  virtual void stop(int channel = 0) = 0;
  virtual void pause(int channel = 0) = 0;
  virtual void resume(int channel = 0) = 0;
  // Lowers the volume to silence over ms, then stops. Channel 0 means every channel.
  virtual void fadeOut(int channel, double ms) = 0;

  // Per-channel volume 0..1 (clamped). Channel 0 sets every channel.
  virtual void setVolume(int channel, double volume) = 0;
  virtual double getVolume(int channel) const = 0;

  // Keeps channels 1..n out of the automatic choice (n = 0 frees them all).
  virtual void reserveChannels(int n) = 0;
  virtual int reservedChannels() const = 0;

  // Active: a sound is on the channel, playing or paused. Playing: active and not paused.
  virtual bool isActive(int channel) const = 0;
  virtual bool isPlaying(int channel) const = 0;
  virtual bool isPaused(int channel) const = 0;
  // How far into the sound the channel has played, in ms from the sound's start (within the
  // current pass of a loop); nothing for a channel without a sound. A paused channel keeps
  // its place.
  virtual std::optional<double> playingPosition(int channel) const = 0;
  // First inactive channel above the reserved ones, or 0.
  int findFreeChannel() const;

  // Delivers the completion callbacks of sounds that ended since the last call. Called once
  // per frame on the frame thread; callbacks never run anywhere else.
  virtual void pump() = 0;

  static bool validChannel(int channel) { return channel >= 1 && channel <= kChannels; }
};

// The app's mixer: set at start-up (SDL_mixer in the window, simulated when headless).
// Until one is set, a simulated mixer on the runtime's clock answers, so calls never crash.
Mixer& mixer();
void setMixer(std::shared_ptr<Mixer> m);

}  // namespace engine
