// An empty scene shown for a moment so that the parents area is built anew in the interface
// language just chosen: it removes the old parents area and goes straight to a fresh one.
#pragma once

#include "app/scenes/scenenames.h"
#include "engine/scene/scene.h"

namespace fabula {

class LanguageReload : public engine::Scene {
 public:
  static constexpr const char* kSceneName = scenename::kLanguageReload;
  void show(engine::Phase phase, const engine::SceneParams& params) override;
};

}  // namespace fabula
