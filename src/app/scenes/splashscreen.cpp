// Splash: picture, jingle, crowd, then the choice screen.
#include "app/scenes/splashscreen.h"

#include "app/scenes/popuppanel.h"
#include "app/scenes/scenenames.h"
#include "app/util/appsound.h"
#include "engine/display/shapes.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"

namespace fabula {

namespace {
// The splash picture's sky and grass colours at its top and bottom edges: on screens taller or
// wider than the canvas the bands around the picture continue it instead of showing black.
constexpr engine::Color kSkyEdge{0x3E / 255.f, 0x2F / 255.f, 0x70 / 255.f, 1};
constexpr engine::Color kGrassEdge{0x59 / 255.f, 0x97 / 255.f, 0x5A / 255.f, 1};

engine::ObjectPtr band(float x, float y, float w, float h, engine::Color c) {
  auto r = engine::Rectangle::create(w, h);
  r->setFillColor(c);
  r->setAnchor(0, 0);
  r->setPosition(x, y);
  return r;
}
}  // namespace

void SplashScreen::create(const engine::SceneParams&) {
  const engine::DisplayConfig& dc = engine::displayConfig();
  // Upper half sky, lower half grass, behind the picture; the picture covers the middle.
  const float left = dc.screenOriginX, top = dc.screenOriginY;
  const float w = dc.actualContentWidth, h = dc.actualContentHeight;
  view->insert(band(left, top, w, h / 2 + 1, kSkyEdge));
  view->insert(band(left, top + h / 2, w, h / 2, kGrassEdge));
  pPicture = engine::Image::create(kPicture, dc.design.canvasWidth, dc.design.canvasHeight);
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
            scenename::kChoosePuzzle, engine::SceneOptions{.effect = "fade", .time = kLeaveFade});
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
