// Simulated channels: state is computed from the clock on every call, so queries are exact
// at any moment; completion callbacks wait for pump(), as they do with the real mixer.
#include "engine/audio/simmixer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/audio/internal/chunk.h"
#include "engine/audio/timestretch.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// Plays sounds on paper: a loaded sound carries only a length, and a channel's end is worked out
// from that length and the clock. Calls that depend on what is playing run settle() first, which
// hands channels whose end has passed to finish(). That frees the channel, writes an "end" line
// and queues the callback in ended_ until pump() runs it. Commands write their own lines through
// record(), into the same list as the ends. Even the const queries can therefore end channels and
// add lines.
class SimSound final : public Sound {
 public:
  SimSound(std::string path, double ms) : Sound(std::move(path), ms) {}
  // Decoding in the background. Its result is taken only when first needed, never on a
  // frame by itself, so headless logs come out the same on every run.
  SimSound(std::string path, audio_detail::DecodeJobPtr job)
      : Sound(std::move(path)), job_(std::move(job)) {}
  void dispose() { markDisposed(); }

 private:
  // Sound::settle() clears its pending flag before calling this, so it runs once. The first
  // isLoaded() or durationMs() on a decoding sound blocks here until the worker has ended.
  void finishDecode() override {
    job_->wait();
    if (job_->error().empty()) {
      decoded(job_->durationMs());
    } else {
      log("[audio] cannot decode sound " + path() + ": " + job_->error());
      decodeFailed();
    }
    job_.reset();
  }
  audio_detail::DecodeJobPtr job_;
};

}  // namespace

SimulatedMixer::SimulatedMixer(std::function<double()> clock) : clock_(std::move(clock)) {}

SimulatedMixer::~SimulatedMixer() {
  // Loads acquire the device once per mixer, behind the same flag, so one release balances it
  // however many sounds were loaded.
  if (decoderAcquired_) audio_detail::releaseDecoderDevice();
}

// Whole values print without decimals, others with three significant digits: 0.5 gives "0.5", but
// 1234.5 gives "1.23e+03". That is why lengths are rounded before they come here.
std::string SimulatedMixer::num(double v) {
  char buf[32];
  if (std::fabs(v - std::round(v)) < 1e-9)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.3g", v);
  return buf;
}

void SimulatedMixer::record(const std::string& line) const {
  std::string full = num(std::floor(now())) + " " + line;
  calls_.push_back(full);
  if (recorder_) recorder_(full);
}

// Total time played over all passes, not wrapped. Started at 1000, paused at 1300 and resumed at
// 2000, a channel has played 300 + 500 = 800 ms at 2500.
double SimulatedMixer::played(const Channel& c, double t) const {
  return c.paused ? c.playedBefore : c.playedBefore + (t - c.resumedAt);
}

// The time in `at` may lie before now: the line is stamped with the moment the sound ended, not
// the moment it was noticed. An inactive channel is left alone, so no end is told twice.
void SimulatedMixer::finish(int channel, bool completed, double at) const {
  Channel& c = ch_[channel];
  if (!c.active) return;
  auto cb = std::move(c.onComplete);
  c.onComplete = nullptr;
  c.active = false;
  c.paused = false;
  c.fading = false;
  c.sound.reset();
  std::string line = num(std::floor(at)) + " end " + std::to_string(channel) +
                     (completed ? " completed" : " stopped");
  calls_.push_back(line);
  if (recorder_) recorder_(line);
  // Queued, not called: a callback may play or stop sounds, which would change the channels while
  // a caller is still looping over them.
  if (cb) ended_.emplace_back(std::move(cb), ChannelEnd{channel, completed});
}

// As with SDL_mixer, nothing ends while paused; a fade-out's time runs on the clock even
// then, so a channel whose fade ran out while paused stops as soon as it is resumed.
void SimulatedMixer::settle() const {
  constexpr double never = std::numeric_limits<double>::infinity();
  double t = now();
  std::vector<std::pair<double, int>> due;  // ended by now, told in the order they ended
  for (int i = 1; i <= kChannels; ++i) {
    Channel& c = ch_[i];
    if (!c.active || c.paused) continue;
    // endAt counts played time, so what is left of it is added to the last resume. A 500 ms sound
    // paused after 300 ms and resumed at 2000 ends at 2200. A negative endAt repeats forever.
    double runsOut = c.endAt < 0 ? never : c.resumedAt + (c.endAt - c.playedBefore);
    double fadedOut = c.fading ? std::max(c.fadeEnd, c.resumedAt) : never;
    double end = std::min(runsOut, fadedOut);
    if (t >= end) due.emplace_back(end, i);
  }
  // Ties in time fall back to the channel number, which keeps the order of the lines fixed.
  std::sort(due.begin(), due.end());
  // A fading channel counts as stopped even if its sound ran out before the fade did.
  for (auto [end, i] : due) finish(i, !ch_[i].fading, end);
}

SoundHandle SimulatedMixer::loadSound(const std::string& path) {
  if (!decoderAcquired_) {
    audio_detail::acquireDecoderDevice();
    decoderAcquired_ = true;
  }
  // MP3s decode on the workers; the line tells the call, as the length is not known yet.
  if (auto job = audio_detail::startDecode(path, audio_detail::decodeFormat(), false)) {
    record("load " + path);
    return std::make_shared<SimSound>(path, std::move(job));
  }
  auto ms = audio_detail::decodeDurationMs(path);
  if (!ms) {
    record("load " + path + " failed");
    return nullptr;
  }
  record("load " + path + " " + num(std::round(*ms)));
  return std::make_shared<SimSound>(path, *ms);
}

SoundHandle SimulatedMixer::loadStretched(const std::string& path, double tempo) {
  // Clamped before the comparison, so a tempo that clamps to 1 loads as a plain sound with no
  // tempo in its line.
  tempo = clampTempo(tempo);
  if (tempo == 1) return loadSound(path);
  if (!decoderAcquired_) {
    audio_detail::acquireDecoderDevice();
    decoderAcquired_ = true;
  }
  const std::string tag = " tempo=" + num(tempo);
  if (auto job = audio_detail::startDecode(path, audio_detail::decodeFormat(), false, tempo)) {
    record("load " + path + tag);
    return std::make_shared<SimSound>(path, std::move(job));
  }
  auto ms = audio_detail::decodeDurationMs(path);
  if (!ms) {
    record("load " + path + tag + " failed");
    return nullptr;
  }
  // The length the stretch of the samples would give, frame for frame.
  const double rate = audio_detail::decodeFormat().freq;
  // Back from ms to whole frames: 250 ms at 44100 Hz is 11025 frames.
  const size_t frames = static_cast<size_t>(std::llround(*ms * rate / 1000));
  const double stretched = stretchedFrames(frames, tempo) * 1000 / rate;
  record("load " + path + tag + " " + num(std::round(stretched)));
  return std::make_shared<SimSound>(path, stretched);
}

// Needs no file and no decoding device. A negative length becomes 0, though the line shows the
// number as given.
SoundHandle SimulatedMixer::makeSound(const std::string& name, double durationMs) {
  record("load " + name + " " + num(std::round(durationMs)));
  return std::make_shared<SimSound>(name, std::max(0.0, durationMs));
}

void SimulatedMixer::dispose(const SoundHandle& sound) {
  auto* s = dynamic_cast<SimSound*>(sound.get());
  // Waits for a decode still under way. A second dispose stops here and writes no line.
  if (!s || !s->isLoaded()) return;
  // Sounds that have already run out must end as completed before the loop marks the rest as
  // stopped.
  settle();
  for (int i = 1; i <= kChannels; ++i)
    if (ch_[i].active && ch_[i].sound == sound) finish(i, false, now());
  record("dispose " + s->path());
  s->dispose();
}

int SimulatedMixer::play(const SoundHandle& sound, const PlayOptions& o) {
  if (!sound || !sound->isLoaded() || !dynamic_cast<SimSound*>(sound.get())) return 0;
  // Frees channels whose sound is over before one is chosen, and lets a sound that ran out on the
  // requested channel end as completed, not replaced.
  settle();
  int channel = o.channel;
  if (channel == 0) {
    channel = findFreeChannel();
    if (channel == 0) {
      log("[audio] no free channel for " + sound->path());
      return 0;
    }
  } else if (!validChannel(channel)) {
    log("[audio] no channel " + std::to_string(channel) + " (channels are 1 to 32)");
    return 0;
  }
  if (ch_[channel].active) {
    record("stop " + std::to_string(channel));
    finish(channel, false, now());
  }
  Channel& c = ch_[channel];
  c.sound = sound;
  c.active = true;
  c.paused = false;
  c.fading = false;
  c.loops = o.loops;
  c.playedBefore = 0;
  c.resumedAt = now();
  const double length = sound->durationMs();
  const double from = std::clamp(std::isfinite(o.startMs) ? o.startMs : 0, 0.0, length);
  const double to =
      std::clamp(o.endMs && std::isfinite(*o.endMs) ? *o.endMs : length, from, length);
  c.startMs = from;
  c.passMs = to - from;
  // For a part from 200 to 700 with loops 2, passMs is 500 and endAt is 1500. An endless loop of
  // an empty part gets 0 instead of -1, so it ends at once.
  c.endAt = o.loops < 0 && c.passMs > 0 ? -1 : c.passMs * (std::max(o.loops, 0) + 1);
  c.onComplete = o.onComplete;
  const bool part = from > 0 || to < length;
  record("play " + std::to_string(channel) + " " + sound->path() + " loops=" +
         std::to_string(o.loops) + (o.fadeInMs > 0 ? " fadeIn=" + num(o.fadeInMs) : std::string()) +
         (part ? " from=" + num(std::round(from)) + " to=" + num(std::round(to)) : std::string()));
  settle();  // a sound of no length ends at once
  // The channel is returned even when the settle() above has already ended the sound.
  return channel;
}

void SimulatedMixer::stop(int channel) {
  settle();
  if (channel != 0 && !validChannel(channel)) return;
  // Written even when nothing is playing, and ahead of the end lines it causes.
  record("stop " + std::to_string(channel));
  for (int i = 1; i <= kChannels; ++i)
    if ((channel == 0 || i == channel) && ch_[i].active) finish(i, false, now());
}

void SimulatedMixer::pause(int channel) {
  settle();
  if (channel != 0 && !validChannel(channel)) return;
  record("pause " + std::to_string(channel));
  double t = now();
  for (int i = 1; i <= kChannels; ++i) {
    Channel& c = ch_[i];
    if ((channel == 0 || i == channel) && c.active && !c.paused) {
      // Must come before paused is set: played() returns the old playedBefore for a paused
      // channel, and the time since the last resume would be lost.
      c.playedBefore = played(c, t);
      c.paused = true;
    }
  }
}

void SimulatedMixer::resume(int channel) {
  settle();
  if (channel != 0 && !validChannel(channel)) return;
  record("resume " + std::to_string(channel));
  double t = now();
  for (int i = 1; i <= kChannels; ++i) {
    Channel& c = ch_[i];
    if ((channel == 0 || i == channel) && c.active && c.paused) {
      c.paused = false;
      c.resumedAt = t;
    }
  }
}

void SimulatedMixer::fadeOut(int channel, double ms) {
  settle();
  if (channel != 0 && !validChannel(channel)) return;
  record("fadeOut " + std::to_string(channel) + " " + num(ms));
  double t = now();
  for (int i = 1; i <= kChannels; ++i) {
    Channel& c = ch_[i];
    if (!(channel == 0 || i == channel) || !c.active) continue;
    if (c.fading) continue;  // a fade under way keeps its end, as in SDL_mixer
    if (ms <= 0) {
      finish(i, false, t);
      continue;
    }
    c.fading = true;
    // A time on the clock, not played time, so a pause does not push it back. The channel's volume
    // value stays unchanged.
    c.fadeEnd = t + ms;
  }
}

void SimulatedMixer::setVolume(int channel, double volume) {
  if (channel != 0 && !validChannel(channel)) return;
  // NaN is turned into 0 first because clamp would let it through. The volume belongs to the
  // channel and outlasts the sound on it.
  volume = std::clamp(std::isnan(volume) ? 0.0 : volume, 0.0, 1.0);
  record("volume " + std::to_string(channel) + " " + num(volume));
  for (int i = 1; i <= kChannels; ++i)
    if (channel == 0 || i == channel) ch_[i].volume = volume;
}

double SimulatedMixer::getVolume(int channel) const {
  return validChannel(channel) ? ch_[channel].volume : 0;
}

void SimulatedMixer::reserveChannels(int n) {
  // Sounds already on reserved channels play on, and play() still accepts those channels by
  // number. With all 32 reserved, the automatic choice finds none.
  reserved_ = std::clamp(n, 0, kChannels);
  record("reserve " + std::to_string(reserved_));
}

bool SimulatedMixer::isActive(int channel) const {
  if (!validChannel(channel)) return false;
  settle();
  return ch_[channel].active;
}

bool SimulatedMixer::isPlaying(int channel) const {
  if (!validChannel(channel)) return false;
  settle();
  return ch_[channel].active && !ch_[channel].paused;
}

bool SimulatedMixer::isPaused(int channel) const {
  if (!validChannel(channel)) return false;
  settle();
  return ch_[channel].active && ch_[channel].paused;
}

std::optional<double> SimulatedMixer::playingPosition(int channel) const {
  if (!validChannel(channel)) return std::nullopt;
  settle();
  const Channel& c = ch_[channel];
  if (!c.active) return std::nullopt;
  const double ms = played(c, now());
  // With startMs 200, passMs 500 and 1200 ms played, the place is 200 + 200 = 400. An empty pass
  // is kept out of fmod, which would give NaN.
  return c.startMs + (c.passMs > 0 ? std::fmod(ms, c.passMs) : 0);
}

void SimulatedMixer::pump() {
  settle();
  // The queue is taken out first because callbacks may end more sounds and append to ended_. Those
  // wait for the next pump() and cannot disturb this loop.
  auto ready = std::move(ended_);
  ended_.clear();
  for (auto& [cb, end] : ready) cb(end);
}

}  // namespace engine
