// Scene names and factories of the tale's scenes.
#include "app/core/booksystem/scenes/talescenes.h"

#include "app/core/booksystem/scenes/bookscene.h"
#include "app/core/booksystem/scenes/browser.h"
#include "app/core/booksystem/scenes/loading.h"
#include "engine/runtime/runtime.h"

namespace fabula {

// Gives the scene manager three scene classes, each under its own kSceneName; LoadingScene relies
// on this when it asks isRegistered for a view before going to it.
void registerTaleScenes() {
  auto& scenes = engine::runtime().scenes();
  scenes.registerScene<LoadingScene>(LoadingScene::kSceneName);
  scenes.registerScene<BookScene>(BookScene::kSceneName);
  scenes.registerScene<Browser>(Browser::kSceneName);
}

}  // namespace fabula
