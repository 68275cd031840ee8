// Scene names and factories of the menu scenes.
#include "app/scenes/menuscenes.h"

#include "app/scenes/alertpopup.h"
#include "app/scenes/chooselevelpopup.h"
#include "app/scenes/choosepuzzle.h"
#include "app/scenes/languagereload.h"
#include "app/scenes/splashscreen.h"
#include "engine/core/runtime.h"

namespace fabula {

void registerMenuScenes() {
  auto& scenes = engine::runtime().scenes();
  scenes.registerScene<SplashScreen>(SplashScreen::kSceneName);
  scenes.registerScene<LanguageReload>(LanguageReload::kSceneName);
  scenes.registerScene<AlertPopup>(AlertPopup::kSceneName);
  scenes.registerScene<ChoosePuzzle>(ChoosePuzzle::kSceneName);
  scenes.registerScene<ChooseLevelPopup>(ChooseLevelPopup::kSceneName);
}

}  // namespace fabula
