// The app's globals as the screen tests set them up, in one place: a fresh engine runtime on
// the real resource folder, a headless device on the virtual clock, the app-wide sounds on the
// simulated mixer, and the settings, strings and progress stores in English. endRuntime() and
// endGlobals() put back what the tests change, so the next test starts from the same state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/core/booksystem/config.h"
#include "app/core/userdata/puzzlesdata.h"
#include "app/globals.h"
#include "app/util/localize.h"
#include "engine/app/harness.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"

namespace testsupport {

class AppGlobals {
 public:
  // A fresh runtime reading the real assets; the display and resource folder are saved for end().
  void beginGlobals() {
    engine::resetRuntime();
    savedResources_ = engine::folders().resourceDir();
    savedDisplay_ = engine::displayConfig();
    engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
  }
  // A headless device of these pixels and the simulated mixer with channel 1 kept for music.
  void startDevice(int pixelWidth, int pixelHeight) {
    harness = std::make_unique<engine::Harness>(pixelWidth, pixelHeight);
    fabula::gYOffset = engine::displayConfig().yOffset();
    mixer =
        std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); });
    engine::setMixer(mixer);
    mixer->reserveChannels(1);
  }
  // App-wide sounds of these names, each lasting ms, the menu music ("mainmusic") musicMs.
  void loadAppSounds(const std::vector<std::string>& names, double ms, double musicMs) {
    for (const auto& s : names)
      fabula::gSoundHandlers[s] = mixer->makeSound(s, s == "mainmusic" ? musicMs : ms);
  }
  // Settings, interface strings and progress in English, read from the folders set.
  void openStores() {
    fabula::gConfig = std::make_shared<fabula::Config>("en");
    fabula::gConfig->init();
    fabula::_ = std::make_shared<fabula::Localize>("en");
    fabula::_->init();
    fabula::gPuzzlesData = std::make_shared<fabula::PuzzlesData>();
    fabula::gPuzzlesData->loadFile();
  }
  // The scenes, timers and listeners, then the device.
  void endRuntime() {
    engine::resetRuntime();
    harness.reset();
  }
  // After endRuntime and the test's own services: the globals, the mixer, then the display
  // and resource folder as they were.
  void endGlobals() {
    fabula::gSoundHandlers.clear();
    fabula::gConfig.reset();
    fabula::_.reset();
    fabula::gPuzzlesData.reset();
    fabula::gYOffset = 0;
    engine::setMixer(nullptr);
    engine::displayConfig() = savedDisplay_;
    engine::folders().setResourceDir(savedResources_);
  }

  std::unique_ptr<engine::Harness> harness;
  std::shared_ptr<engine::SimulatedMixer> mixer;

 private:
  std::string savedResources_;
  engine::DisplayConfig savedDisplay_;
};

}  // namespace testsupport
