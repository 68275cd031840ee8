// A mixer without a sound card: channels follow the clock it is given (the virtual clock in
// headless runs and tests), so a sound ends once its decoded length times its passes has
// gone by. Every call that changes something is recorded as one text line for logs and tests.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/mixer.h"

namespace engine {

class SimulatedMixer final : public Mixer {
 public:
  // clock: the current time in ms.
  explicit SimulatedMixer(std::function<double()> clock);
  ~SimulatedMixer() override;
  SimulatedMixer(const SimulatedMixer&) = delete;
  SimulatedMixer& operator=(const SimulatedMixer&) = delete;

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

  // A sound of a given length that needs no file (tests of timing).
  SoundHandle makeSound(const std::string& name, double durationMs);

  // The recorded lines, "<ms> <call> <arguments>", oldest first.
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  // Also hands every recorded line to this receiver (the headless audio log).
  void setRecorder(std::function<void(std::string_view)> recorder) {
    recorder_ = std::move(recorder);
  }

 private:
  struct Channel {
    SoundHandle sound;
    bool active = false;
    bool paused = false;
    int loops = 0;
    double playedBefore = 0;  // ms played up to the last pause or start
    double resumedAt = 0;     // clock when it last started or resumed
    double endAt = 0;         // played ms at which it runs out; < 0: never
    double startMs = 0;       // where in the sound each pass begins
    double passMs = 0;        // how long one pass is
    bool fading = false;
    double fadeEnd = 0;  // clock when a fade-out ends (it runs on while paused)
    double volume = 1;
    std::function<void(const ChannelEnd&)> onComplete;
  };

  double now() const { return clock_(); }
  double played(const Channel& c, double t) const;
  // Ends every channel whose time is up (lazily, on each call).
  void settle() const;
  void finish(int channel, bool completed, double at) const;
  void record(const std::string& line) const;
  static std::string num(double v);

  std::function<double()> clock_;
  mutable std::array<Channel, kChannels + 1> ch_;  // index 0 unused
  mutable std::deque<std::pair<std::function<void(const ChannelEnd&)>, ChannelEnd>> ended_;
  mutable std::vector<std::string> calls_;
  std::function<void(std::string_view)> recorder_;
  int reserved_ = 0;
  bool decoderAcquired_ = false;
};

}  // namespace engine
