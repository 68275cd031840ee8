/*
 * Looks sounds up by name in the shared gSoundHandlers table; playing uses the same lookup, so an
 * unknown name never reaches the mixer.
 */
#include "app/util/appsound.h"

#include "app/globals.h"

namespace fabula {

engine::SoundHandle appSound(const std::string& name) {
  auto it = gSoundHandlers.find(name);
  return it == gSoundHandlers.end() ? nullptr : it->second;
}

int playAppSound(const std::string& name, const engine::PlayOptions& options) {
  engine::SoundHandle sound = appSound(name);
  return sound ? engine::mixer().play(sound, options) : 0;
}

void playTapSound() { playAppSound("tap"); }

}  // namespace fabula
