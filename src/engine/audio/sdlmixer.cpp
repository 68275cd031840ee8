// SDL_mixer backend. Every play gets exactly one "finished" report from SDL (natural end,
// halt or fade-out end), so plays are matched to reports in order, channel by channel.
// Chunks are halted through SDL before they are freed: Mix_FreeChunk would silence a
// channel without a report and break that matching.
#include "engine/audio/internal/sdlmixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/audio/internal/chunk.h"
#include "engine/audio/timestretch.h"
#include "engine/core/log.h"

namespace engine {

class SdlSound final : public Sound {
 public:
  SdlSound(std::string path, Mix_Chunk* chunk, double ms)
      : Sound(std::move(path), ms), chunk_(chunk) {}
  // Decoding in the background; the chunk is made on the frame thread once it is needed.
  SdlSound(std::string path, audio_detail::DecodeJobPtr job)
      : Sound(std::move(path)), job_(std::move(job)) {}
  // Samples already in the mixer's format, kept by the sound.
  SdlSound(std::string path, std::vector<uint8_t> samples, double ms)
      : Sound(std::move(path), ms), samples_(std::move(samples)) {
    chunk_ = Mix_QuickLoad_RAW(samples_.data(), static_cast<Uint32>(samples_.size()));
  }
  ~SdlSound() override;
  Mix_Chunk* chunk() const {
    settle();
    return chunk_;
  }
  // Decoding has ended but its result is not taken yet.
  bool decodeEnded() const { return decoding() && job_->done(); }
  void release() {
    settle();
    if (chunk_) Mix_FreeChunk(chunk_);  // QuickLoad chunks leave our samples to us
    chunk_ = nullptr;
    samples_ = {};
    markDisposed();
  }

 private:
  void finishDecode() override {
    job_->wait();
    if (job_->error().empty()) {
      samples_ = std::move(job_->samples());
      chunk_ = Mix_QuickLoad_RAW(samples_.data(), static_cast<Uint32>(samples_.size()));
    }
    if (chunk_) {
      decoded(audio_detail::chunkDurationMs(chunk_));
    } else {
      log("[audio] cannot decode sound " + path() + ": " +
          (job_->error().empty() ? std::string(Mix_GetError()) : job_->error()));
      samples_ = {};
      decodeFailed();
    }
    job_.reset();
  }

  Mix_Chunk* chunk_ = nullptr;
  std::vector<uint8_t> samples_;
  audio_detail::DecodeJobPtr job_;
};

namespace {

std::mutex gFinishedMutex;
std::vector<int> gFinished;  // SDL channel numbers, in report order
SdlMixer* gOpen = nullptr;

// Runs on SDL's audio thread (or inside a halt call with the audio lock held).
void onChannelFinished(int sdlChannel) {
  std::lock_guard<std::mutex> lock(gFinishedMutex);
  gFinished.push_back(sdlChannel);
}

// Runs on SDL's audio thread for every piece of a channel's sound it mixes; SDL removes it
// when the channel's sound ends.
void countMixed(int, void*, int len, void* counter) {
  static_cast<std::atomic<uint64_t>*>(counter)->fetch_add(static_cast<uint64_t>(std::max(len, 0)));
}

double bytesPerMs() { return audio_detail::decodeFormat().bytesPerMs(); }

size_t frameBytes() {
  const audio_detail::PcmFormat f = audio_detail::decodeFormat();
  return static_cast<size_t>(f.channels) * SDL_AUDIO_BITSIZE(f.format) / 8;
}

}  // namespace

SdlSound::~SdlSound() {
  if (!chunk_) return;  // never made (still decoding, or failed) or already freed
  // A sound dropped by its last owner while still playing: halt it through the mixer first.
  if (gOpen)
    gOpen->freeSound(*this);
  else
    release();
}

std::shared_ptr<SdlMixer> SdlMixer::open() {
  if (gOpen) {
    log("[audio] the sound device is already open");
    return nullptr;
  }
  audio_detail::closeDecoderDevice();  // a silent decoding device must not stand in for the real
                                       // one
  std::shared_ptr<SdlMixer> m(new SdlMixer());
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      log(std::string("[audio] cannot start audio: ") + SDL_GetError());
      return nullptr;
    }
    m->initSdl_ = true;
  }
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log(std::string("[audio] cannot open the sound device: ") + Mix_GetError());
    if (m->initSdl_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m->initSdl_ = false;
    return nullptr;
  }
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(0);
  Mix_Volume(-1, MIX_MAX_VOLUME);
  m->volume_.fill(1.0);
  {
    std::lock_guard<std::mutex> lock(gFinishedMutex);
    gFinished.clear();
  }
  Mix_ChannelFinished(&onChannelFinished);
  gOpen = m.get();
  return m;
}

SdlMixer::~SdlMixer() {
  for (auto& w : sounds_)
    if (auto s = w.lock()) freeSound(*s);
  Mix_HaltChannel(-1);
  Mix_ChannelFinished(nullptr);
  {
    std::lock_guard<std::mutex> lock(gFinishedMutex);
    gFinished.clear();
  }
  gOpen = nullptr;
  Mix_CloseAudio();
  Mix_Quit();
  if (initSdl_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SoundHandle SdlMixer::loadSound(const std::string& path) {
  if (auto job = audio_detail::startDecode(path, audio_detail::decodeFormat(), true))
    return keep(std::make_shared<SdlSound>(path, std::move(job)));
  Mix_Chunk* chunk = audio_detail::loadChunk(path);
  if (!chunk) return nullptr;
  return keep(std::make_shared<SdlSound>(path, chunk, audio_detail::chunkDurationMs(chunk)));
}

SoundHandle SdlMixer::loadStretched(const std::string& path, double tempo) {
  tempo = clampTempo(tempo);
  if (tempo == 1) return loadSound(path);
  const audio_detail::PcmFormat f = audio_detail::decodeFormat();
  if (auto job = audio_detail::startDecode(path, f, true, tempo))
    return keep(std::make_shared<SdlSound>(path, std::move(job)));
  // Other formats decode here; their samples are stretched here too.
  Mix_Chunk* chunk = audio_detail::loadChunk(path);
  if (!chunk) return nullptr;
  std::vector<uint8_t> samples(chunk->abuf, chunk->abuf + chunk->alen);
  Mix_FreeChunk(chunk);
  if (f.format == AUDIO_S16SYS) timeStretchBytes(samples, f.channels, f.freq, tempo);
  const double ms = samples.size() / f.bytesPerMs();
  return keep(std::make_shared<SdlSound>(path, std::move(samples), ms));
}

SoundHandle SdlMixer::keep(std::shared_ptr<SdlSound> s) {
  std::erase_if(sounds_, [](const std::weak_ptr<SdlSound>& w) { return w.expired(); });
  sounds_.push_back(s);
  return s;
}

void SdlMixer::freeSound(SdlSound& s) {
  if (!s.chunk()) return;
  for (int i = 1; i <= kChannels; ++i) {
    if (!Mix_Playing(i - 1)) continue;
    // A part plays through a chunk of its own that points into the sound's samples.
    const bool part = !plays_[i].empty() && plays_[i].back().whole == s.chunk();
    if (Mix_GetChunk(i - 1) == s.chunk() || part) halt(i);
  }
  s.release();
}

void SdlMixer::dispose(const SoundHandle& sound) {
  if (auto* s = dynamic_cast<SdlSound*>(sound.get())) freeSound(*s);
}

void SdlMixer::halt(int channel) {
  if (!Mix_Playing(channel - 1)) return;
  if (!plays_[channel].empty()) plays_[channel].back().stopped = true;
  Mix_HaltChannel(channel - 1);
}

int SdlMixer::play(const SoundHandle& sound, const PlayOptions& o) {
  auto* s = dynamic_cast<SdlSound*>(sound.get());
  if (!s || !s->chunk()) return 0;
  int channel = o.channel;
  if (channel == 0) {
    channel = findFreeChannel();
    if (channel == 0) {
      log("[audio] no free channel for " + s->path());
      return 0;
    }
  } else if (!validChannel(channel)) {
    log("[audio] no channel " + std::to_string(channel) + " (channels are 1 to 32)");
    return 0;
  }
  halt(channel);
  Play play;
  play.onComplete = o.onComplete;
  Mix_Chunk* whole = s->chunk();
  play.whole = whole;
  play.passBytes = whole->alen;
  if (o.startMs > 0 || o.endMs) {
    // Whole frames of the sound, and at least one, so that SDL reports its end.
    const size_t frame = std::max<size_t>(1, frameBytes());
    const auto at = [&](double ms) {
      const double b =
          std::isfinite(ms) ? std::clamp(ms * bytesPerMs(), 0.0, 1.0 * whole->alen) : 0;
      return static_cast<size_t>(b) / frame * frame;
    };
    const size_t from = std::min(at(o.startMs), whole->alen >= frame ? whole->alen - frame : 0);
    const size_t to = std::max(from + frame, o.endMs ? at(*o.endMs) : whole->alen);
    auto part = std::make_shared<Mix_Chunk>();
    part->allocated = 0;
    part->abuf = whole->abuf + from;
    part->alen = static_cast<Uint32>(std::min<size_t>(to, whole->alen) - from);
    part->volume = whole->volume;
    play.part = part;
    play.startMs = from / bytesPerMs();
    play.passBytes = part->alen;
  }
  Mix_Chunk* chunk = play.part ? play.part.get() : whole;
  plays_[channel].push_back(std::move(play));
  // The channel is idle now, so counting starts with the first byte SDL mixes.
  Mix_UnregisterAllEffects(channel - 1);
  mixed_[channel] = 0;
  Mix_RegisterEffect(channel - 1, countMixed, nullptr, &mixed_[channel]);
  int loops = std::max(o.loops, -1);
  int rc = o.fadeInMs > 0
               ? Mix_FadeInChannel(channel - 1, chunk, loops, static_cast<int>(o.fadeInMs))
               : Mix_PlayChannel(channel - 1, chunk, loops);
  if (rc < 0) {
    Mix_UnregisterAllEffects(channel - 1);
    plays_[channel].pop_back();
    log("[audio] cannot play " + s->path() + ": " + Mix_GetError());
    return 0;
  }
  return channel;
}

void SdlMixer::stop(int channel) {
  for (int i = 1; i <= kChannels; ++i)
    if (channel == 0 || i == channel) halt(i);
}

void SdlMixer::pause(int channel) {
  if (channel == 0)
    Mix_Pause(-1);
  else if (validChannel(channel) && Mix_Playing(channel - 1))
    Mix_Pause(channel - 1);
}

void SdlMixer::resume(int channel) {
  if (channel == 0)
    Mix_Resume(-1);
  else if (validChannel(channel) && Mix_Playing(channel - 1))
    Mix_Resume(channel - 1);
}

void SdlMixer::fadeOut(int channel, double ms) {
  for (int i = 1; i <= kChannels; ++i) {
    if (!(channel == 0 || i == channel) || !Mix_Playing(i - 1)) continue;
    Play* p = plays_[i].empty() ? nullptr : &plays_[i].back();
    if (p && p->fading) continue;  // SDL_mixer ignores a second fade; both backends do
    if (ms <= 0) {
      halt(i);
      continue;
    }
    if (p) p->stopped = p->fading = true;
    int t = std::max(1, static_cast<int>(std::lround(ms)));
    // SDL_mixer does not fade a silent channel at all, so it would play on: let it expire.
    if (Mix_Volume(i - 1, -1) == 0)
      Mix_ExpireChannel(i - 1, t);
    else
      Mix_FadeOutChannel(i - 1, t);
  }
}

void SdlMixer::setVolume(int channel, double volume) {
  if (channel != 0 && !validChannel(channel)) return;
  volume = std::clamp(std::isnan(volume) ? 0.0 : volume, 0.0, 1.0);
  for (int i = 1; i <= kChannels; ++i) {
    if (channel != 0 && i != channel) continue;
    volume_[i] = volume;
    Mix_Volume(i - 1, static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
  }
}

double SdlMixer::getVolume(int channel) const {
  return validChannel(channel) ? volume_[channel] : 0;
}

void SdlMixer::reserveChannels(int n) {
  reserved_ = std::clamp(n, 0, kChannels);
  Mix_ReserveChannels(reserved_);
}

bool SdlMixer::isActive(int channel) const {
  return validChannel(channel) && Mix_Playing(channel - 1) != 0;
}

// SDL_mixer counts a paused channel as playing.
bool SdlMixer::isPlaying(int channel) const {
  return validChannel(channel) && Mix_Playing(channel - 1) != 0 && Mix_Paused(channel - 1) == 0;
}

bool SdlMixer::isPaused(int channel) const {
  return validChannel(channel) && Mix_Playing(channel - 1) != 0 && Mix_Paused(channel - 1) != 0;
}

std::optional<double> SdlMixer::playingPosition(int channel) const {
  if (!isActive(channel) || plays_[channel].empty()) return std::nullopt;
  const Play& p = plays_[channel].back();
  const uint64_t mixed = mixed_[channel].load();
  const uint64_t inPass = p.passBytes > 0 ? mixed % p.passBytes : 0;
  return p.startMs + inPass / bytesPerMs();
}

void SdlMixer::pump() {
  // Sounds whose decoding ended become chunks now, so a failure is told without waiting for a play.
  for (auto& w : sounds_)
    if (auto snd = w.lock(); snd && snd->decodeEnded()) snd->isLoaded();
  std::vector<int> finished;
  {
    std::lock_guard<std::mutex> lock(gFinishedMutex);
    finished.swap(gFinished);
  }
  for (int sdlChannel : finished) {
    int channel = sdlChannel + 1;
    if (!validChannel(channel) || plays_[channel].empty()) continue;
    Play p = std::move(plays_[channel].front());
    plays_[channel].pop_front();
    if (p.onComplete) p.onComplete(ChannelEnd{channel, !p.stopped});
  }
}

}  // namespace engine
