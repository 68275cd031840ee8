// Scene names and factories of the menu scenes.
#include "app/scenes/menuscenes.h"

#include "app/scenes/alertpopup.h"
#include "app/scenes/camerapopup.h"
#include "app/scenes/chooselevelpopup.h"
#include "app/scenes/choosepuzzle.h"
#include "app/scenes/finishtalepopup.h"
#include "app/scenes/languagereload.h"
#include "app/scenes/parentalgate.h"
#include "app/scenes/parentsarea.h"
#include "app/scenes/readbookpopup.h"
#include "app/scenes/shop.h"
#include "app/scenes/splashscreen.h"
#include "engine/runtime/runtime.h"

namespace fabula {

// Binds each menu scene class to its own kSceneName, so that other code can open a scene by name
// alone: showParentalGate hands ParentalGate::kSceneName to showOverlay and does not build the
// class itself. The call has to come before the first of these scenes is asked for. A new menu
// scene needs its header included above and a line here, under the same constant its openers use.
void registerMenuScenes() {
  auto& scenes = engine::runtime().scenes();
  scenes.registerScene<SplashScreen>(SplashScreen::kSceneName);
  scenes.registerScene<LanguageReload>(LanguageReload::kSceneName);
  scenes.registerScene<AlertPopup>(AlertPopup::kSceneName);
  scenes.registerScene<ChoosePuzzle>(ChoosePuzzle::kSceneName);
  scenes.registerScene<ChooseLevelPopup>(ChooseLevelPopup::kSceneName);
  scenes.registerScene<CameraPopup>(CameraPopup::kSceneName);
  scenes.registerScene<ReadBookPopup>(ReadBookPopup::kSceneName);
  scenes.registerScene<FinishTalePopup>(FinishTalePopup::kSceneName);
  scenes.registerScene<Shop>(Shop::kSceneName);
  scenes.registerScene<ParentalGate>(ParentalGate::kSceneName);
  scenes.registerScene<ParentsArea>(ParentsArea::kSceneName);
}

}  // namespace fabula
