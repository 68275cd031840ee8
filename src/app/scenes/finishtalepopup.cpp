// The finish-tale popup's ways on and its music; see finishtalepopup.h.
#include "app/scenes/finishtalepopup.h"

#include "app/core/booksystem/bookmanager.h"
#include "app/globals.h"
#include "app/scenes/scenenames.h"
#include "app/util/analytics.h"
#include "app/util/tablehelper.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"

namespace fabula {
namespace {
constexpr int kMusicChannel = 1;
}

FinishTalePopup::FinishTalePopup()
    : PopupPanel(PopupPanelOptions{.descriptionFile = "resource/common/finishtalepopup.xml",
                                   .figureId = "dragonanimation",
                                   .animatedFigure = true,
                                   .acceptsHorizontal = false}) {}

void FinishTalePopup::buildControls(const engine::SceneParams&) {
  if (!sceneLayer()) return;
  // "closebutton" is the panel's own: the exit, then the last tale view again.
  onTap("homebutton", [this] {
    hide([] {
      engine::runtime().scenes().gotoScene(
          scenename::kChoosePuzzle, engine::SceneOptions{.effect = "fade", .time = kHomeFadeTime});
    });
  });
  onTap("readagainbutton", [this] {
    hide([] {
      if (gBookManager)
        gBookManager->startReading();
      else
        engine::log("[Finish Tale] - Error: there is no tale to read again");
    });
  });
  Analytics::logEvent(events::kFinishTale);
}

void FinishTalePopup::show(engine::Phase phase, const engine::SceneParams& params) {
  PopupPanel::show(phase, params);
  if (phase != engine::Phase::Did || !sceneLayer() || isHiding()) return;
  pMusicTimer = engine::runtime().timers().performWithDelay(
      kMusicDelay,
      [this](const engine::TimerEvent&) {
        pMusicTimer = 0;
        playFinishPuzzleMusic();
      },
      1, engine::Lifetime(view));
}

void FinishTalePopup::exitBegins() {
  // The finish music, or the last scene's ambience that kept it from starting, fades with the
  // panel.
  auto& mixer = engine::mixer();
  if (mixer.isPlaying(kMusicChannel)) mixer.fadeOut(kMusicChannel, kMusicFadeOut);
  cancelMusicTimer();
}

void FinishTalePopup::cancelMusicTimer() {
  if (pMusicTimer) engine::runtime().timers().cancel(pMusicTimer);
  pMusicTimer = 0;
}

void FinishTalePopup::destroy() {
  cancelMusicTimer();
  PopupPanel::destroy();
}

}  // namespace fabula
