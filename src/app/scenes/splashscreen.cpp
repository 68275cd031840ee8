// Splash: picture, jingle, crowd, then the choice screen.
#include "app/scenes/splashscreen.h"

#include "app/scenes/popuppanel.h"
#include "engine/app/displayconfig.h"
#include "engine/core/runtime.h"

namespace fabula {

void SplashScreen::create(const engine::SceneParams&) {
  const engine::DisplayConfig& dc = engine::displayConfig();
  pPicture = engine::Image::create(kPicture, engine::kCanvasWidth, engine::kCanvasHeight);
  pPicture->name = "splash";
  pPicture->setPosition(dc.contentWidth / 2.0f, dc.contentHeight / 2.0f);
  view->insert(pPicture);
}

void SplashScreen::show(engine::Phase phase, const engine::SceneParams&) {
  // The first scene has nothing before it to remove.
  if (phase != engine::Phase::Did) return;
  playAppSound("quillabee");
  auto& timers = engine::runtime().timers();
  // Owned by the view: should the splash ever go early, its timers go with it.
  pCrowdTimer = timers.performWithDelay(
      kCrowdDelay, [](const engine::TimerEvent&) { playAppSound("crowd"); }, 1, view);
  pLeaveTimer = timers.performWithDelay(
      kLeaveDelay,
      [](const engine::TimerEvent&) {
        engine::runtime().scenes().gotoScene(
            "choosepuzzle", engine::SceneOptions{.effect = "fade", .time = kLeaveFade});
      },
      1, view);
}

void SplashScreen::destroy() {
  auto& timers = engine::runtime().timers();
  timers.cancel(pCrowdTimer);
  timers.cancel(pLeaveTimer);
  if (pPicture) pPicture->removeSelf();
  pPicture.reset();
}

}  // namespace fabula
