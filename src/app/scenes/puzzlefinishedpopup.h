// The popup that cheers a finished puzzle: one victory star per level of a new best result,
// the crowd and, after a moment, the finish music; close, restart and the book lead on.
// Its exit runs once, whichever way out is taken first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/scenes/popuppanel.h"
#include "app/util/particledesigner.h"
#include "engine/core/lifetime.h"
#include "engine/core/timers.h"
#include "engine/display/image.h"
#include "engine/tween/tween.h"

namespace fabula {

class PuzzleFinishedPopup : public PopupPanel {
 public:
  static constexpr double kMusicDelay = 1500, kMusicFadeOut = 1500;
  static constexpr double kStarDelay = 500, kStarStep = 300, kStarTime = 300;
  static constexpr double kStarX = 410, kStarPitch = 85, kStarY = 430, kStarStartScale = 20;
  static constexpr double kCustomRestartShift = 100;

  struct VictoryStar {
    engine::ImagePtr image;
    ParticleEmitterPtr emitter;
    engine::TweenHandle tween = 0;
    bool finished = false;
  };

  PuzzleFinishedPopup();

  void show(engine::Phase phase, const engine::SceneParams& params) override;
  void hide(engine::Phase phase) override;
  void destroy() override;

  void onRestartButton();
  void onBookButton();
  void starFinished(VictoryStar& star);
  // The exit with its music fade and cancellations, run once; `after` follows it.
  bool hideFinish(std::function<void()> after);

  std::string pPuzzleId = "1";
  int pLevel = 0;
  engine::TimerHandle pMusicTimer = 0;
  std::vector<std::shared_ptr<VictoryStar>> pVictoryStars;

 protected:
  void buildControls(const engine::SceneParams& params) override;

 private:
  void stopCelebration(bool fadeMusic);
  engine::LifetimeToken pLifetime;
};

}  // namespace fabula
