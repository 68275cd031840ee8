// The tale's sound channels and the music and voice settings.
#include "app/core/booksystem/soundmanager.h"

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/config.h"
#include "app/globals.h"
#include "engine/runtime/runtime.h"

namespace fabula {
namespace {

// Without settings (tests of the channels alone) music and narration are on.
bool musicOn() { return !gConfig || gConfig->getMusicOn(); }
bool voiceOn() { return !gConfig || gConfig->getVoiceOn(); }

void stopChannel(int channel) {
  if (engine::mixer().isActive(channel)) engine::mixer().stop(channel);
}
void pauseChannel(int channel) {
  if (engine::mixer().isPlaying(channel)) engine::mixer().pause(channel);
}
// Active but not playing means paused. A channel with nothing on it is left alone.
void resumeChannel(int channel) {
  auto& m = engine::mixer();
  if (m.isActive(channel) && !m.isPlaying(channel)) m.resume(channel);
}

}  // namespace

void SoundManager::init() {
  auto& m = engine::mixer();
  m.setVolume(pAmbienceChannel, pAmbienceVolume);
  m.setVolume(pMusicChannel, pMusicVolume);
  m.setVolume(pVoiceOffChannel, pVoiceOffVolume);
  // Effects are played without naming a channel, so the reservation keeps them off the channels of
  // narration, music and ambience.
  m.reserveChannels(kReservedChannels);
}

void SoundManager::preload(const std::string& id, const std::string& path,
                           std::optional<engine::Folder> folder, double tempo) {
  const engine::Folder base =
      folder ? *folder : (gBookManager ? gBookManager->pBasePath : engine::Folder::Documents);
  // destroy() drops the whole map, so the first preload after it has to make a new one.
  if (!pHandlers) pHandlers.emplace();
  // The mixer reports a missing or unreadable file itself; the id then has no sound.
  const std::string file = engine::folders().path(base, path);
  engine::SoundHandle sound =
      tempo == 1 ? engine::mixer().loadSound(file) : engine::mixer().loadStretched(file, tempo);
  // A failed load also removes what an earlier preload stored under this id, so the old sound
  // cannot be played in its place.
  if (sound)
    (*pHandlers)[id] = std::move(sound);
  else
    pHandlers->erase(id);
}

engine::SoundHandle SoundManager::getHandlerById(const std::string& id) const {
  if (!pHandlers) return nullptr;
  auto it = pHandlers->find(id);
  return it == pHandlers->end() ? nullptr : it->second;
}

engine::SoundHandle SoundManager::forcePlaySound(const std::string& id, int channel, int loops,
                                                 double volume) {
  return forcePlaySound(id, channel, loops, volume, 0, std::nullopt);
}

engine::SoundHandle SoundManager::forcePlaySound(const std::string& id, int channel, int loops,
                                                 double volume, double fromMs,
                                                 std::optional<double> toMs) {
  auto& m = engine::mixer();
  // The channel is cleared before the id is looked up, so an unknown id leaves it silent rather
  // than playing the former sound.
  stopChannel(channel);
  engine::SoundHandle sound = getHandlerById(id);
  if (!sound) return nullptr;
  m.setVolume(channel, volume);
  engine::PlayOptions options;
  options.channel = channel;
  options.loops = loops;
  options.startMs = fromMs;
  options.endMs = toMs;
  m.play(sound, options);
  // Kept weakly, so remembering the narration does not keep its sound loaded.
  if (channel == pVoiceOffChannel) pVoiceOffSound = sound;
  // Silenced music and narration still run, paused, so their timing goes on.
  if (!musicOn()) pauseMusic();
  // Both settings are checked whichever channel was started; pausing touches a channel only while
  // it plays, so the extra call does no harm.
  if (!voiceOn()) pauseVoiceOff();
  return sound;
}

void SoundManager::playFX(const std::string& id, int loops, const std::string&) {
  engine::SoundHandle sound = getHandlerById(id);
  if (!sound) return;
  engine::PlayOptions options;
  options.loops = loops;
  const int channel = engine::mixer().play(sound, options);
  // Channel 0 means that no channel was given to the effect, so there is no volume to set.
  if (channel == 0) return;
  // The volume can be set only after play, because the mixer picks the channel there.
  engine::mixer().setVolume(channel, 1);
  pFXChannel = channel;
}

void SoundManager::playAmbience(const std::string& id) {
  stopAmbience();
  // A loop count of -1 repeats the sound until the channel is stopped.
  forcePlaySound(id, pAmbienceChannel, -1, pAmbienceVolume);
}

void SoundManager::stopAmbience() { stopChannel(pAmbienceChannel); }
void SoundManager::pauseAmbience() { pauseChannel(pAmbienceChannel); }
void SoundManager::resumeAmbience() { resumeChannel(pAmbienceChannel); }

void SoundManager::playMusic(const std::string& id, int loops) {
  auto& m = engine::mixer();
  // Paused music counts as not playing, so it is replaced at once without a fade.
  if (!m.isPlaying(pMusicChannel)) {
    forcePlaySound(id, pMusicChannel, loops, pMusicVolume);
    return;
  }
  // The fade takes 500 ms and the new music starts after 600 ms, which leaves 100 ms between them.
  // The timer copies id and loops, since the caller's string may be gone by then, and is tied to
  // this object's lifetime token.
  m.fadeOut(pMusicChannel, kMusicFadeMs);
  engine::runtime().timers().performWithDelay(
      kMusicDelayMs,
      [this, id, loops](const engine::TimerEvent&) {
        forcePlaySound(id, pMusicChannel, loops, pMusicVolume);
      },
      1, pLifetime.lifetime());
}

void SoundManager::stopMusic() { stopChannel(pMusicChannel); }
void SoundManager::pauseMusic() { pauseChannel(pMusicChannel); }

void SoundManager::resumeMusic() {
  // With the music setting off the channel stays paused, whatever the tale's actions ask.
  if (!musicOn()) return;
  resumeChannel(pMusicChannel);
}

void SoundManager::playVoiceOff(const std::string& id) {
  stopVoiceOff();
  forcePlaySound(id, pVoiceOffChannel, 0, pVoiceOffVolume);
}

void SoundManager::playVoiceOffPart(const std::string& id, double fromMs, double toMs) {
  stopVoiceOff();
  forcePlaySound(id, pVoiceOffChannel, 0, pVoiceOffVolume, fromMs, toMs);
}

std::optional<double> SoundManager::getVoiceOffPosition(const std::string& id) const {
  const engine::SoundHandle sound = getHandlerById(id);
  auto& m = engine::mixer();
  // Handles are compared, not ids: the channel may hold another narration, or the id may have been
  // loaded anew since it started. An expired weak pointer cannot match, because sound is not null
  // here.
  if (!sound || sound != pVoiceOffSound.lock() || !m.isPlaying(pVoiceOffChannel))
    return std::nullopt;
  return m.playingPosition(pVoiceOffChannel);
}

void SoundManager::stopVoiceOff() { stopChannel(pVoiceOffChannel); }
void SoundManager::pauseVoiceOff() { pauseChannel(pVoiceOffChannel); }

std::optional<double> SoundManager::getDuration(const std::string& id) const {
  engine::SoundHandle sound = getHandlerById(id);
  if (!sound) return std::nullopt;
  return engine::mixer().getDuration(sound);
}

void SoundManager::destroy() {
  auto& m = engine::mixer();
  // Everything is stopped before the sounds are disposed of, so that no channel is still playing a
  // sound while it is freed.
  m.stop(0);
  stopMusic();
  stopAmbience();
  stopVoiceOff();
  if (pHandlers)
    for (auto& [id, sound] : *pHandlers)
      if (sound) m.dispose(sound);
  // From here on each id has no sound until preload fills a new map.
  pHandlers.reset();
  pVoiceOffSound.reset();
}

}  // namespace fabula
