// The finish-tale popup, shown over the last tale view when the reader goes past its end:
// the figure cheers, the finish music follows after a moment, and three ways on are offered:
// back to the last tale view, home to the puzzle choice screen, or the tale again from the start.
#pragma once

#include <memory>

#include "app/scenes/popuppanel.h"
#include "app/scenes/scenenames.h"
#include "engine/core/timers.h"

namespace fabula {

class FinishTalePopup : public PopupPanel {
 public:
  static constexpr const char* kSceneName = scenename::kFinishTalePopup;
  static constexpr double kMusicDelay = 1500, kMusicFadeOut = 1500;
  static constexpr double kHomeFadeTime = 300;

  FinishTalePopup();

  void show(engine::Phase phase, const engine::SceneParams& params) override;
  void destroy() override;

  // The finish music's timer while it waits; 0 once it fired or was cancelled.
  engine::TimerHandle musicTimer() const { return pMusicTimer; }

 protected:
  void buildControls(const engine::SceneParams& params) override;
  void exitBegins() override;

 private:
  void cancelMusicTimer();
  engine::TimerHandle pMusicTimer = 0;
};

}  // namespace fabula
