// The popup panel pattern: backdrop, dropping panel, sliding figure, single exit.
#include "app/scenes/popuppanel.h"

#include "app/core/booksystem/sceneitems/animationitem.h"
#include "app/core/booksystem/scenelayer.h"
#include "app/globals.h"
#include "engine/app/displayconfig.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/tween/tween.h"

namespace fabula {

void playAppSound(const std::string& name) {
  auto it = gSoundHandlers.find(name);
  if (it == gSoundHandlers.end() || !it->second) return;
  engine::mixer().play(it->second);
}

double visibleWidth() { return engine::displayConfig().actualContentWidth; }
double visibleHeight() { return engine::displayConfig().actualContentHeight; }
double canvasOverhangX() { return (engine::kCanvasWidth - visibleWidth()) / 2; }
double canvasOverhangY() { return (engine::kCanvasHeight - visibleHeight()) / 2; }

PopupPanel::PopupPanel(PopupPanelOptions options) : pOptions(std::move(options)) {}

PopupPanel::~PopupPanel() = default;

void PopupPanel::create(const engine::SceneParams& params) {
  pHiding = false;
  pOrientation = "vertical";
  if (pOptions.acceptsHorizontal && params.text("orientation") == "horizontal")
    pOrientation = "horizontal";

  const engine::DisplayConfig& dc = engine::displayConfig();
  pBackdrop = engine::Rectangle::create(static_cast<float>(visibleWidth()),
                                        static_cast<float>(visibleHeight()));
  pBackdrop->name = "popupbackdrop";
  pBackdrop->setFillColor({0, 0, 0, 1});
  pBackdrop->setAlpha(static_cast<float>(kBackdropAlpha));
  pBackdrop->setPosition(dc.contentWidth / 2.0f, dc.contentHeight / 2.0f);
  pBackdrop->setTouchHandler([](const engine::TouchEvent&) { return true; });
  pBackdrop->setTapHandler([](const engine::TouchEvent&) { return true; });
  view->insert(pBackdrop);

  if (pOptions.usePopupGroup) {
    pPopupGroup = engine::Group::create();
    pPopupGroup->name = "popupgroup";
    view->insert(pPopupGroup);
  } else {
    pPopupGroup = view;
  }

  if (!buildFromFile(pOptions.descriptionFile, pOptions.resourcesPath, pPopupGroup)) {
    pSceneLayer.reset();
    // Nothing to close the panel with: a tap on the backdrop lets the child out again.
    pBackdrop->setTapHandler([this](const engine::TouchEvent&) {
      close();
      return true;
    });
    buildControls(params);
    return;
  }
  const auto& group = pSceneLayer->getDisplayGroup();
  group->setY(static_cast<float>(kOffscreenY));

  pFigureItem = item(pOptions.figureId);
  if (pFigureItem && pFigureItem->pDisplayGroup) {
    pFigure = pFigureItem->pDisplayGroup;
    pPopupGroup->insert(pFigure);
    pFinalX = pFigure->x() - canvasOverhangX();
    pFinalY = pFigure->y() - canvasOverhangY();
    pFigure->setPosition(static_cast<float>(kFigureStartX), static_cast<float>(kFigureStartY));
  } else {
    engine::log("[Popup] - Error: figure not found: " + pOptions.figureId);
  }

  onTap("closebutton", [this] { close(); });
  buildControls(params);

  if (pOrientation == "horizontal" && pOptions.usePopupGroup) {
    pPopupGroup->setRotation(90);
    pPopupGroup->setPosition(static_cast<float>(-canvasOverhangX() + 1150),
                             static_cast<float>(-canvasOverhangY() + 200));
  }
}

void PopupPanel::show(engine::Phase phase, const engine::SceneParams&) {
  auto& scenes = engine::runtime().scenes();
  if (phase == engine::Phase::Will) {
    scenes.removePreviousScene();
    return;
  }
  if (!pSceneLayer || pHiding) return;
  auto& tweens = engine::runtime().tweens();
  {
    engine::TweenProps p;
    p.y = 0;
    engine::TweenOptions o;
    o.time = kDropTime;
    o.ease = engine::ease::outElasticSoft;
    tweens.to(pSceneLayer->getDisplayGroup(), p, o);
  }
  if (pFigure) {
    engine::TweenProps py;
    py.y = pFinalY;
    engine::TweenOptions oy;
    oy.time = kFigureTime;
    oy.delay = kFigureDelay;
    oy.ease = engine::ease::outBounce;
    tweens.to(pFigure, py, oy);
    engine::TweenProps px;
    px.x = pFinalX;
    engine::TweenOptions ox;
    ox.time = kFigureTime;
    ox.delay = kFigureDelay;
    ox.ease = engine::ease::linear;
    if (pOptions.animatedFigure) ox.onComplete = [this] { figureArrived(); };
    tweens.to(pFigure, px, ox);
  }
}

void PopupPanel::hide(engine::Phase phase) {
  if (phase == engine::Phase::Will && !pHiding) hide(std::function<void()>{});
}

bool PopupPanel::hide(std::function<void()> after) {
  if (pHiding) return false;
  pHiding = true;
  if (!pSceneLayer) {
    if (after) after();
    return true;
  }
  auto& tweens = engine::runtime().tweens();
  const auto& group = pSceneLayer->getDisplayGroup();
  // An exit during the entrance takes over from it.
  tweens.cancelAll(group);
  engine::TweenProps p;
  p.y = kOffscreenY;
  engine::TweenOptions o;
  o.time = kExitTime;
  o.ease = engine::ease::inQuad;
  o.onComplete = std::move(after);
  tweens.to(group, p, o);
  if (pFigure) {
    if (pOptions.animatedFigure) figureLeaving();
    tweens.cancelAll(pFigure);
    engine::TweenProps f;
    f.y = pFigure->y() + kOffscreenY;
    engine::TweenOptions fo;
    fo.time = kExitTime;
    fo.ease = engine::ease::inQuad;
    tweens.to(pFigure, f, fo);
  }
  return true;
}

bool PopupPanel::close() {
  return hide([] { engine::runtime().scenes().hideOverlay("fade", kCloseFadeTime); });
}

void PopupPanel::destroy() {
  ScreenBase::destroy();
  pFigureItem.reset();
  pFigure.reset();
  if (pPopupGroup && pPopupGroup != view) pPopupGroup->removeSelf();
  pPopupGroup.reset();
  if (pBackdrop) pBackdrop->removeSelf();
  pBackdrop.reset();
}

void PopupPanel::figureArrived() {
  if (auto figure = std::dynamic_pointer_cast<AnimationItem>(pFigureItem))
    figure->startAnimation("okdelayed");
}

void PopupPanel::figureLeaving() {
  if (auto figure = std::dynamic_pointer_cast<AnimationItem>(pFigureItem))
    figure->startAnimation("idle");
}

}  // namespace fabula
