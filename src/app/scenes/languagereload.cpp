// Language reload: drop the old parents area, set the language, show a new parents area.
#include "app/scenes/languagereload.h"

#include "app/core/booksystem/config.h"
#include "app/globals.h"
#include "app/scenes/scenenames.h"
#include "app/util/localize.h"
#include "engine/runtime/runtime.h"

namespace fabula {

void LanguageReload::show(engine::Phase phase, const engine::SceneParams&) {
  auto& scenes = engine::runtime().scenes();
  if (phase == engine::Phase::Will) {
    scenes.removePreviousScene();
    return;
  }
  if (_ && gConfig) _->setLanguage(gConfig->getLanguage());
  scenes.gotoScene(scenename::kParentsArea, engine::SceneOptions{.effect = "", .time = 0});
}

}  // namespace fabula
