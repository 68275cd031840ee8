// The level popup: knob, pieces count, eyes, and the way to the piece cutter.
#include "app/scenes/chooselevelpopup.h"

#include <algorithm>
#include <cmath>

#include "app/core/booksystem/config.h"
#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "app/globals.h"
#include "app/scenes/scenenames.h"
#include "app/util/analytics.h"
#include "app/util/appsound.h"
#include "app/util/xmlparser.h"
#include "engine/audio/mixer.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tween.h"

namespace fabula {

ChooseLevelPopup::ChooseLevelPopup()
    : PopupPanel(PopupPanelOptions{.descriptionFile = "resource/common/chooselevelpopup.xml",
                                   .figureId = "dragonpopup"}) {}

PuzzleLevel ChooseLevelPopup::level(int level) {
  return kLevels[static_cast<size_t>(std::clamp(level, 1, 5) - 1)];
}

double ChooseLevelPopup::knobXForLevel(int level) {
  level = std::clamp(level, 1, 5);
  if (level == 1) return kSliderLeft;
  return kSliderLeft + (kSliderLength / 5) * level;
}

int ChooseLevelPopup::levelForKnobX(double x) {
  const double f = std::clamp((x - kSliderLeft) / kSliderLength, 0.0, 1.0);
  return std::min(5, static_cast<int>(std::floor(f * 4)) + 1);
}

std::string ChooseLevelPopup::levelText(int l) {
  const PuzzleLevel grid = level(l);
  return std::to_string(grid.rows) + "x" + std::to_string(grid.columns);
}

int ChooseLevelPopup::storedLevel() const {
  return std::clamp(gConfig ? gConfig->pLayout : 3, 1, 5);
}

void ChooseLevelPopup::buildControls(const engine::SceneParams& params) {
  pPuzzleId = params.text("puzzleId");
  pPuzzleNumber = params.get<int>("puzzleId");
  if (!pPuzzleNumber && pPuzzleId != "custom") {
    // A puzzle number given as text ("7"); anything else is no puzzle number.
    if (auto n = toNumber(pPuzzleId); n && *n == std::floor(*n) && std::fabs(*n) < 1e6)
      pPuzzleNumber = static_cast<int>(*n);
  }
  if (!sceneLayer()) return;

  if (auto knob = item("sliderbutton")) {
    pKnob = knob->pDisplayGroup;
    if (pKnob) {
      pKnob->setTouchHandler([this](const engine::TouchEvent& e) { return sliderTouch(e); });
      // A tap on the knob itself leaves it where it is (the track below would move it).
      pKnob->setTapHandler([](const engine::TouchEvent&) { return true; });
    }
  }
  // Children tap more than they drag: the track and its end icons move the knob there.
  if (auto track = item("slidertrack"); track && track->pDisplayGroup)
    track->pDisplayGroup->setTapHandler([this](const engine::TouchEvent& e) {
      sliderTap(knobCoordinate(e));
      return true;
    });
  for (const auto& [id, x] :
       {std::pair{"fewpieces", kSliderLeft}, std::pair{"manypieces", kSliderLeft + kSliderLength}})
    if (auto icon = item(id); icon && icon->pDisplayGroup)
      icon->pDisplayGroup->setTapHandler([this, to = x](const engine::TouchEvent&) {
        sliderTap(to);
        return true;
      });
  onTap("playbutton", [this] { startPuzzle(); });
  if (auto eyes = item("dragonseyes")) pEyes = eyes->pDisplayGroup;

  const int stored = storedLevel();
  if (pKnob) pKnob->setX(static_cast<float>(knobXForLevel(stored)));
  showPieces(stored);
  placeEyes(pKnob ? (pKnob->x() - kSliderLeft) / kSliderLength : 0);
}

void ChooseLevelPopup::showPieces(int l) {
  pPiecesText = std::to_string(level(l).pieces());
  if (auto text = std::dynamic_pointer_cast<SimpleTextItem>(item("numpieces")))
    text->changeText(pPiecesText);
}

void ChooseLevelPopup::placeEyes(double f) {
  if (!pEyes) return;
  pEyes->setPosition(static_cast<float>(kEyesX + kEyesDx * f),
                     static_cast<float>(kEyesY + kEyesDy * f));
}

double ChooseLevelPopup::knobCoordinate(const engine::TouchEvent& event) const {
  // Along the panel's x axis, which runs down the screen when the popup is turned and is
  // shorter when the popup is shrunk to fit a narrow screen.
  const engine::Group* panel = pKnob ? pKnob->parent() : nullptr;
  return panel ? panel->contentToLocal(event.x, event.y).x : event.x;
}

void ChooseLevelPopup::moveKnob(double x) {
  x = std::clamp(x, kSliderLeft, kSliderLeft + kSliderLength);
  pKnob->setX(static_cast<float>(x));
  const int l = levelForKnobX(x);
  if (std::to_string(level(l).pieces()) != pPiecesText) {
    playAppSound("snap");
    showPieces(l);
  }
  if (gConfig) gConfig->setLayout(l);
  placeEyes((x - kSliderLeft) / kSliderLength);
}

void ChooseLevelPopup::stopGlide() {
  if (pGlide) engine::runtime().tweens().cancel(pGlide);
  pGlide = 0;
}

void ChooseLevelPopup::sliderTap(double x) {
  if (isHiding() || !pKnob || pDragging) return;
  stopGlide();
  // The knob glides over the track as a drag would move it, with the same snaps on the way.
  engine::TweenProps props;
  props.set = [this](double at) {
    if (!isHiding() && pKnob) moveKnob(at);
  };
  props.from = pKnob->x();
  props.to = std::clamp(x, kSliderLeft, kSliderLeft + kSliderLength);
  engine::TweenOptions opts;
  opts.time = kGlideTime;
  opts.ease = engine::ease::outQuad;
  opts.owner = engine::Lifetime(pKnob);
  opts.onComplete = [this] { pGlide = 0; };
  pGlide = engine::runtime().tweens().to(nullptr, props, opts);
}

bool ChooseLevelPopup::sliderTouch(const engine::TouchEvent& event) {
  if (isHiding() || !pKnob) return true;
  switch (event.phase) {
    case engine::TouchPhase::Began:
      if (pDragging) break;  // one finger moves the knob; a second one is ignored
      stopGlide();           // the finger takes over from a glide after a tap
      pDragging = true;
      pTouchId = event.id;
      engine::input().setFocus(pKnob, event.id);
      pTouchOffset = knobCoordinate(event) - pKnob->x();
      break;
    case engine::TouchPhase::Moved: {
      // Only the finger that took the knob moves it.
      if (!pDragging || event.id != pTouchId) break;
      moveKnob(knobCoordinate(event) - pTouchOffset);
      break;
    }
    case engine::TouchPhase::Ended:
      if (!pDragging || event.id != pTouchId) break;
      pDragging = false;
      engine::input().setFocus(static_cast<engine::DisplayObject*>(nullptr), event.id);
      break;
    case engine::TouchPhase::Cancelled:
      if (event.id == pTouchId) pDragging = false;
      break;
  }
  return true;
}

void ChooseLevelPopup::startPuzzle() {
  // A second "play" while the panel leaves must not fade or report twice.
  if (isHiding()) return;
  const int l = storedLevel();
  const PuzzleLevel grid = level(l);
  engine::SceneParams params;
  if (pPuzzleId == "custom")
    params.set("puzzleId", std::string("custom"));
  else if (pPuzzleNumber)
    params.set("puzzleId", *pPuzzleNumber);
  params.set("rows", grid.rows);
  params.set("columns", grid.columns);

  auto& mixer = engine::mixer();
  if (mixer.isPlaying(1)) mixer.fadeOut(1, kMusicFade);
  Analytics::logEvent(events::kStartPuzzle,
                      Analytics::startPuzzleParams(grid.rows, grid.columns, pPuzzleId == "custom"));
  hide([params] {
    engine::runtime().scenes().gotoScene(
        scenename::kPuzzleCreator,
        engine::SceneOptions{.effect = "", .time = kCutterTime, .params = params});
  });
}

}  // namespace fabula
