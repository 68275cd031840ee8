// The blank screen every move to a tale scene passes through: it frees the screen that was
// left (its pictures and sounds go with it), then opens a fresh view of the tale scene.
#pragma once

#include <memory>

#include "app/scenes/scenenames.h"
#include "engine/core/events.h"
#include "engine/core/lifetime.h"
#include "engine/core/timers.h"
#include "engine/scene/scene.h"

namespace fabula {

class XmlNode;

class LoadingScene : public engine::Scene {
 public:
  static constexpr const char* kSceneName = scenename::kLoading;
  // The one kind of tale scene view; a scene element naming no known kind is shown with it.
  static constexpr const char* kDefaultView = scenename::kBookScene;
  static constexpr double kFadeMs = 400;
  static constexpr double kDelayMs = 1;

  void create(const engine::SceneParams& params) override;
  void show(engine::Phase phase, const engine::SceneParams& params) override;
  void destroy() override;
  // Opens the view named by the scene element's `type`.
  void loadScene();

 private:
  std::shared_ptr<XmlNode> pSceneXML;
  engine::TimerHandle pTimer = 0;
  engine::ListenerHandle pKeyListener = 0;
  engine::LifetimeToken pLifetime;
};

}  // namespace fabula
