// The puzzle finished popup; see puzzlefinishedpopup.h.
#include "app/scenes/puzzlefinishedpopup.h"

#include "app/core/booksystem/scenelayer.h"
#include "app/globals.h"
#include "app/scenes/scenenames.h"
#include "app/scenes/talelink.h"
#include "app/util/analytics.h"
#include "app/util/tablehelper.h"
#include "engine/audio/mixer.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/ease.h"

namespace fabula {
namespace {
// Runs the celebration and keeps it in step with the panel's exit. buildControls reads the puzzle
// and level, wires the buttons and lays out transparent stars; show then starts the music timer
// and one tween per star, each ending in starFinished. The buttons leave through hideFinish, which
// stops the celebration before the panel goes, and destroy stops what still runs. A timer or tween
// handle returns to 0 once it has fired or been cancelled, so a later stop does not cancel it
// again.
constexpr int kMusicChannel = 1;
}

PuzzleFinishedPopup::PuzzleFinishedPopup()
    : PopupPanel(PopupPanelOptions{"resource/common/puzzlefinishedpopup.xml", "resource/common/",
                                   "dragonanimation", true, true, true}) {}

void PuzzleFinishedPopup::buildControls(const engine::SceneParams& params) {
  pPuzzleId = params.has("puzzleId") ? params.text("puzzleId") : "1";
  // A missing level counts as 0 and gives no stars; a level of 7 is held to 5, which puts the last
  // star at x = 410 + 85 * 4 = 750.
  pLevel = std::clamp(params.get<int>("level", 0), 0, 5);

  onTap("closebutton", [this] {
    hideFinish([] { engine::runtime().scenes().hideOverlay("fade", kCloseFadeTime); });
  });
  onTap("restartbutton", [this] { hideFinish([this] { onRestartButton(); }); });

  auto book = item("bookbutton");
  // The custom puzzle gets neither stars nor a handler for the book; its button is hidden and
  // restart moves left.
  if (pPuzzleId == "custom") {
    if (book && book->pDisplayGroup) book->pDisplayGroup->setVisible(false);
    if (auto restart = item("restartbutton"); restart && restart->pDisplayGroup)
      restart->pDisplayGroup->setX(restart->pDisplayGroup->x() -
                                   static_cast<float>(kCustomRestartShift));
  } else {
    if (pSceneLayer) {
      const auto& layer = pSceneLayer->getDisplayGroup();
      for (int i = 1; i <= pLevel; ++i) {
        auto star = std::make_shared<VictoryStar>();
        star->image = engine::Image::create("resource/common/victorystar.png", 96, 93);
        star->image->name = "victorystar" + std::to_string(i);
        const float x = static_cast<float>(kStarX + kStarPitch * (i - 1)),
                    y = static_cast<float>(kStarY);
        star->image->setPosition(x, y);
        star->image->setScale(static_cast<float>(kStarStartScale),
                              static_cast<float>(kStarStartScale));
        star->image->setAlpha(0);
        // At the starting scale of 20 the unseen star is 1920 units wide, so it must not take taps
        // meant for the buttons.
        star->image->setHitTestable(false);
        layer->insert(star->image);
        star->emitter = newEmitter("resource/puzzle/stars.json");
        if (star->emitter) {
          star->emitter->setPosition(x, y);
          layer->insert(star->emitter);
        }
        pVictoryStars.push_back(star);
      }
    }
    onTap("bookbutton", [this] { hideFinish([this] { onBookButton(); }); });
  }

  playAppSound("crowd");
  Analytics::logEvent(events::kFinishPuzzle);
}

void PuzzleFinishedPopup::show(engine::Phase phase, const engine::SceneParams& params) {
  PopupPanel::show(phase, params);
  // If the exit has already begun, its stop has run too, and a timer or tween started now would
  // outlive it.
  if (phase != engine::Phase::Did || isHiding()) return;
  auto alive = pLifetime.weak();
  pMusicTimer = engine::runtime().timers().performWithDelay(
      kMusicDelay,
      [this, alive](const engine::TimerEvent&) {
        if (alive.expired()) return;
        pMusicTimer = 0;
        playFinishPuzzleMusic();
      },
      1, pLifetime.lifetime());
  for (size_t i = 0; i < pVictoryStars.size(); ++i) {
    auto star = pVictoryStars[i];
    engine::TweenProps props;
    props.alpha = 1;
    props.xScale = 1;
    props.yScale = 1;
    engine::TweenOptions opts;
    opts.time = kStarTime;
    // The step equals the tween's length, so each star starts as the one before it lands: the
    // third (i = 2) waits 500 + 600 = 1100 ms and lands at 1400.
    opts.delay = kStarDelay + kStarStep * static_cast<double>(i);
    opts.ease = engine::ease::inQuad;
    // Held weakly, so a pending tween does not keep a star alive after destroy has cleared the
    // list.
    std::weak_ptr<VictoryStar> weak = star;
    opts.onComplete = [this, alive, weak] {
      if (alive.expired()) return;
      if (auto s = weak.lock()) starFinished(*s);
    };
    star->tween = engine::runtime().tweens().to(star->image, props, opts);
  }
}

void PuzzleFinishedPopup::starFinished(VictoryStar& star) {
  star.tween = 0;
  star.finished = true;
  playAppSound("sparkle");
  if (star.emitter) {
    star.emitter->start();
    star.emitter->toFront();
  }
}

void PuzzleFinishedPopup::stopCelebration(bool fadeMusic) {
  auto& mixer = engine::mixer();
  if (fadeMusic && mixer.isPlaying(kMusicChannel)) mixer.fadeOut(kMusicChannel, kMusicFadeOut);
  // An exit before the music begins must cancel its timer, or the music could still start while
  // the panel leaves.
  if (pMusicTimer) engine::runtime().timers().cancel(pMusicTimer);
  pMusicTimer = 0;
  for (auto& star : pVictoryStars) {
    if (star->tween) engine::runtime().tweens().cancel(star->tween);
    star->tween = 0;
  }
}

bool PuzzleFinishedPopup::hideFinish(std::function<void()> after) {
  // A second button tapped during the exit is refused here, and its `after` is dropped.
  if (isHiding()) return false;
  stopCelebration(true);
  return PopupPanel::hide(std::move(after));
}

void PuzzleFinishedPopup::hide(engine::Phase phase) {
  // Covers an exit that did not come through hideFinish; when the panel is already hiding, the
  // fade is not begun again.
  if (phase == engine::Phase::Will && !isHiding()) stopCelebration(true);
  PopupPanel::hide(phase);
}

void PuzzleFinishedPopup::onRestartButton() {
  engine::SceneOptions opts;
  opts.effect = "fade";
  opts.time = 200;
  opts.isModal = true;
  opts.params.set("puzzleId", pPuzzleId);
  opts.params.set("orientation", orientation());
  engine::runtime().scenes().showOverlay(scenename::kChooseLevelPopup, std::move(opts));
}

void PuzzleFinishedPopup::onBookButton() {
  // Should the tale scene not open, the panel's exit closes the overlay instead.
  openTaleSceneOfPuzzle(pPuzzleId);
}

void PuzzleFinishedPopup::destroy() {
  // The exit has faded the music already; here only what still runs is stopped.
  stopCelebration(false);
  // stopCelebration leaves the emitters alone, so they are stopped here while the stars still hold
  // them.
  for (auto& star : pVictoryStars)
    if (star->emitter) star->emitter->stop();
  pVictoryStars.clear();
  PopupPanel::destroy();
}

}  // namespace fabula
