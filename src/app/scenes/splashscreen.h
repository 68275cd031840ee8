// The first scene of every launch: the splash picture while the maker's jingle plays, the
// crowd a moment later, then the puzzle choice screen. It cannot be skipped.
#pragma once

#include "app/scenes/scenenames.h"
#include "engine/core/timers.h"
#include "engine/display/image.h"
#include "engine/scene/scene.h"

namespace fabula {

class SplashScreen : public engine::Scene {
 public:
  static constexpr const char* kSceneName = scenename::kSplash;
  static constexpr const char* kPicture = "resource/splash.png";
  static constexpr double kCrowdDelay = 1500;  // ms after the jingle starts
  static constexpr double kLeaveDelay = 3500;  // ms after the splash is fully shown
  static constexpr double kLeaveFade = 300;

  void create(const engine::SceneParams& params) override;
  void show(engine::Phase phase, const engine::SceneParams& params) override;
  void destroy() override;

 private:
  engine::ImagePtr pPicture;
  engine::TimerHandle pCrowdTimer = 0, pLeaveTimer = 0;
};

}  // namespace fabula
