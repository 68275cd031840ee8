// The loading scene: remove the screen left, wait a moment, go to the tale scene's view.
#include "app/core/booksystem/scenes/loading.h"

#include "app/scenes/scenenames.h"
#include "app/util/xmlparser.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "engine/system/memory.h"

namespace fabula {

void LoadingScene::create(const engine::SceneParams& params) {
  pSceneXML = params.get<XmlNodePtr>("sceneXML").value_or(nullptr);
}

void LoadingScene::show(engine::Phase phase, const engine::SceneParams&) {
  auto& scenes = engine::runtime().scenes();
  if (phase == engine::Phase::Will) {
    scenes.removePreviousScene();
    return;
  }
  const engine::Lifetime alive = pLifetime.lifetime();
  pTimer = engine::runtime().timers().performWithDelay(
      kDelayMs,
      [this, alive](const engine::TimerEvent&) {
        if (!alive.alive()) return;
        pTimer = 0;
        loadScene();
      },
      1, pLifetime.lifetime());
  // Should no view follow, the back key still leads home.
  pKeyListener = engine::runtime().events().addEventListener(
      "key",
      [this, alive](const engine::Event& e) {
        if (!alive.alive() || e.get("keyName") != "back") return false;
        auto& s = engine::runtime().scenes();
        if (s.getSceneName("current") != sceneName() || s.isTransitioning()) return false;
        s.gotoScene(scenename::kChoosePuzzle, engine::SceneOptions{.effect = "fade", .time = 300});
        return true;
      },
      pLifetime.lifetime());
}

void LoadingScene::loadScene() {
  // The screen left is gone by now, with its pictures and sounds: hand that memory back.
  engine::releaseFreeMemory();
  if (!pSceneXML) return;
  auto& scenes = engine::runtime().scenes();
  std::string type = pSceneXML->attr("@type").value_or("");
  if (!scenes.isRegistered(type)) {
    engine::log("[Loading] - Error: no scene view of type \"" + type + "\" for tale scene " +
                pSceneXML->attr("@id").value_or("") + "; showing it as " + kDefaultView);
    type = kDefaultView;
  }
  scenes.removeScene(type);
  engine::SceneOptions opts;
  opts.effect = "fade";
  opts.time = kFadeMs;
  opts.params.set("sceneXML", pSceneXML);
  scenes.gotoScene(type, std::move(opts));
}

void LoadingScene::destroy() {
  if (pTimer) engine::runtime().timers().cancel(pTimer);
  pTimer = 0;
  if (pKeyListener) engine::runtime().events().removeEventListener(pKeyListener);
  pKeyListener = 0;
  pLifetime.end();
}

}  // namespace fabula
