// The tale's sounds: narration, music and ambience each on a channel of their own (so a new
// narration cuts the old one and music fades into music), and one-shot effects on free
// channels. The user's music and voice settings act here, by pausing what they silence.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/mixer.h"
#include "engine/core/folders.h"
#include "engine/core/lifetime.h"

namespace fabula {

class SoundManager {
 public:
  SoundManager() = default;
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  // Channel volumes, and channels 1 to 4 kept out of the mixer's own choice.
  void init();
  // Loads the file (relative to the folder; the tale's base folder when not given) under id.
  // A tempo other than 1 makes it a voice read that much faster (or slower) at its pitch.
  void preload(const std::string& id, const std::string& path,
               std::optional<engine::Folder> folder = std::nullopt, double tempo = 1);
  engine::SoundHandle getHandlerById(const std::string& id) const;

  // The third value of the action is accepted and not used.
  void playFX(const std::string& id, int loops = 0, const std::string& unused = {});
  void playAmbience(const std::string& id);
  void stopAmbience();
  void pauseAmbience();
  void resumeAmbience();
  void playMusic(const std::string& id, int loops = 0);
  void stopMusic();
  void pauseMusic();
  void resumeMusic();
  void playVoiceOff(const std::string& id);
  // Only the part of a narration from fromMs to toMs, once, as playVoiceOff plays it whole.
  void playVoiceOffPart(const std::string& id, double fromMs, double toMs);
  void stopVoiceOff();
  void pauseVoiceOff();
  // Where the narration of this id has got to on the narration channel while it is heard
  // (playing, not paused), in ms from its start; nothing otherwise.
  std::optional<double> getVoiceOffPosition(const std::string& id) const;
  // Stops the channel, plays the sound there at the volume, then lets the settings pause
  // music and narration. Null when the id has no loaded sound.
  engine::SoundHandle forcePlaySound(const std::string& id, int channel, int loops, double volume);
  // The same for a part of the sound.
  engine::SoundHandle forcePlaySound(const std::string& id, int channel, int loops, double volume,
                                     double fromMs, std::optional<double> toMs);
  // Length in ms, or nothing for an id without a loaded sound.
  std::optional<double> getDuration(const std::string& id) const;
  // Stops every channel and frees every loaded sound.
  void destroy();

  int pAmbienceChannel = 1;
  int pMusicChannel = 2;
  int pVoiceOffChannel = 3;
  int pFXChannel = 4;
  double pAmbienceVolume = 0.05;
  double pMusicVolume = 0.1;
  double pVoiceOffVolume = 1;
  std::optional<std::map<std::string, engine::SoundHandle>> pHandlers =
      std::map<std::string, engine::SoundHandle>{};

  static constexpr int kReservedChannels = 4;
  static constexpr double kMusicFadeMs = 500;
  static constexpr double kMusicDelayMs = 600;

 private:
  // The delayed music start holds this weakly.
  engine::LifetimeToken pLifetime;
  // The sound last started on the narration channel, to tell whose place the channel holds.
  std::weak_ptr<engine::Sound> pVoiceOffSound;
};

}  // namespace fabula
