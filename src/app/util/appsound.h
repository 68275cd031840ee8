// The app-wide sounds loaded at start-up (gSoundHandlers) are played from here, by name, so
// that screens never reach into the table or the mixer for them.
#pragma once

#include <string>

#include "engine/audio/mixer.h"

namespace fabula {

// The loaded sound of that name, or null.
engine::SoundHandle appSound(const std::string& name);

// Plays one of the app-wide sounds by name and gives the channel; an unknown or unloaded one
// plays nothing and gives 0.
int playAppSound(const std::string& name, const engine::PlayOptions& options = {});

// The app-wide click of every button.
void playTapSound();

}  // namespace fabula
