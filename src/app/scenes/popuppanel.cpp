// The popup panel pattern: backdrop, dropping panel, sliding figure, single exit.
#include "app/scenes/popuppanel.h"

#include "app/core/booksystem/sceneitems/animationitem.h"
#include "app/core/booksystem/scenelayer.h"
#include "app/globals.h"
#include "app/scenes/popupplacement.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tween.h"

namespace fabula {

double visibleWidth() { return engine::displayConfig().actualContentWidth; }
double visibleHeight() { return engine::displayConfig().actualContentHeight; }

namespace {
// The box of a group's visible children in the group's own coordinates.
engine::Rect visibleChildrenBox(const engine::Group& group) {
  engine::Rect box;
  bool any = false;
  for (const auto& child : group.children()) {
    if (!child->isVisible()) continue;
    const engine::Rect b = child->localBounds();
    const auto m = child->localMatrix();
    for (const engine::Point corner : {m.apply(b.xMin, b.yMin), m.apply(b.xMax, b.yMin),
                                       m.apply(b.xMax, b.yMax), m.apply(b.xMin, b.yMax)}) {
      if (!any)
        box = engine::Rect::at(corner);
      else
        box.include(corner);
      any = true;
    }
  }
  return box;
}
}  // namespace

PopupPanel::PopupPanel(PopupPanelOptions options) : pOptions(std::move(options)) {}

PopupPanel::~PopupPanel() = default;

void PopupPanel::create(const engine::SceneParams& params) {
  pHiding = false;
  listenForBackKey();
  pOrientation = "vertical";
  if (pOptions.acceptsHorizontal && params.text("orientation") == "horizontal")
    pOrientation = "horizontal";

  pBackdrop = engine::Rectangle::create(static_cast<float>(visibleWidth()),
                                        static_cast<float>(visibleHeight()));
  pBackdrop->name = "popupbackdrop";
  pBackdrop->setFillColor({0, 0, 0, 1});
  pBackdrop->setAlpha(static_cast<float>(kBackdropAlpha));
  coverScreen();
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
  // The panel comes to rest where the layer put it, the canvas centred on the screen, just as
  // the figure does: resting at y 0 instead would lift it away from the figure on any screen
  // not 1332 units high (146 units on a tall phone).
  pLayerRestY = group->y();
  const engine::Rect box = visibleChildrenBox(*group);  // the figure still among them
  pComposition = {box.xMin + group->x(), box.yMin + group->y(), box.xMax + group->x(),
                  box.yMax + group->y()};
  group->setY(static_cast<float>(kOffscreenY));

  pFigureItem = item(pOptions.figureId);
  if (pFigureItem && pFigureItem->pDisplayGroup) {
    pFigure = pFigureItem->pDisplayGroup;
    pPopupGroup->insert(pFigure);
    // Its place in the layer, converted to the popup group.
    pFinalX = group->x() + pFigure->x();
    pFinalY = pLayerRestY + pFigure->y();
    pFigure->setPosition(static_cast<float>(kFigureStartX), static_cast<float>(kFigureStartY));
  } else {
    engine::log("[Popup] - Error: figure not found: " + pOptions.figureId);
  }

  onTap("closebutton", [this] { close(); });
  buildControls(params);

  placePopupGroup();
  // A window resized (or F11) while the popup is open: the backdrop still covers all of it.
  engine::runtime().events().addEventListener(
      engine::kResizeEvent,
      [this](const engine::Event&) {
        coverScreen();
        return false;
      },
      engine::Lifetime(view));
}

void PopupPanel::coverScreen() {
  if (!pBackdrop) return;
  const engine::Rect area = engine::displayConfig().visibleArea();
  pBackdrop->setSize(area.width(), area.height());
  pBackdrop->setPosition((area.xMin + area.xMax) / 2, (area.yMin + area.yMax) / 2);
}

void PopupPanel::placePopupGroup() {
  if (!pOptions.usePopupGroup || !pPopupGroup || !pSceneLayer) return;
  PopupPlacement designed;
  if (pOrientation == "horizontal") {
    const engine::Point at = engine::displayConfig().canvasToContent(kTurnedX, kTurnedY);
    designed = PopupPlacement{at.x, at.y, 90, 1};
  }
  // Fitted to the device's screen, so a desktop window of another shape shows the popup as the
  // device does (and as it was before a resize).
  const PopupPlacement p = placePopup(pComposition, engine::displayConfig().contentArea(), designed,
                                      static_cast<float>(kScreenMargin));
  pPopupGroup->setPosition(p.x, p.y);
  pPopupGroup->setRotation(p.rotation);
  pPopupGroup->setScale(p.scale, p.scale);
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
    p.y = pLayerRestY;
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
  exitBegins();
  // An exit a control began, or one of a panel with nothing on it, must lead somewhere.
  auto then = [this, after = std::move(after), mustLead = pInControl || !pSceneLayer] {
    if (after) after();
    if (mustLead) closeIfStranded();
  };
  if (!pSceneLayer) {
    then();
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
  o.onComplete = std::move(then);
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
  if (pBackKeyListener) engine::runtime().events().removeEventListener(pBackKeyListener);
  pBackKeyListener = 0;
  ScreenBase::destroy();
  pFigureItem.reset();
  pFigure.reset();
  if (pPopupGroup && pPopupGroup != view) pPopupGroup->removeSelf();
  pPopupGroup.reset();
  if (pBackdrop) pBackdrop->removeSelf();
  pBackdrop.reset();
}

bool PopupPanel::onTap(const std::string& id, std::function<void()> handler) {
  return ScreenBase::onTap(id, [this, handler = std::move(handler)] {
    pInControl = true;
    if (handler) handler();
    pInControl = false;
  });
}

void PopupPanel::listenForBackKey() {
  if (pBackKeyListener) engine::runtime().events().removeEventListener(pBackKeyListener);
  pBackKeyListener = engine::runtime().events().addEventListener(
      "key", [this](const engine::Event& e) { return e.get("keyName") == "back" && onBackKey(); },
      engine::Lifetime(view));
}

bool PopupPanel::onBackKey() {
  if (engine::runtime().scenes().getScene(sceneName()).get() != this) return false;
  if (pHiding) return true;  // already on its way out
  auto button = item("closebutton");
  if (button && button->pDisplayGroup && button->pDisplayGroup->isVisible()) {
    engine::TouchEvent tap;
    tap.phase = engine::TouchPhase::Ended;
    tap.time = engine::runtime().clock().nowMs();
    if (button->pDisplayGroup->dispatchTouch("tap", tap)) return true;
  }
  close();
  return true;
}

void PopupPanel::closeIfStranded() {
  // Checked a frame later, once the scene changes the exit asked for have begun.
  engine::runtime().timers().performWithDelay(
      1,
      [this](const engine::TimerEvent&) {
        auto& scenes = engine::runtime().scenes();
        if (scenes.getScene(sceneName()).get() != this) return;
        if (scenes.isTransitioning() || scenes.hasPending()) {
          closeIfStranded();
          return;
        }
        engine::log("[Popup] - Nothing took " + sceneName() + " away after its exit; closing it");
        scenes.hideOverlay("fade", kCloseFadeTime);
      },
      1, engine::Lifetime(view));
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
