// The level popup: opened for one puzzle, it lets the child pick one of five grid sizes with a
// slider (the choice is saved at once), shows the number of pieces, and "play" hands the
// puzzle and its grid to the piece cutter.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/scenes/popuppanel.h"
#include "app/scenes/scenenames.h"
#include "engine/input/input.h"
#include "engine/tween/tween.h"

namespace fabula {

struct PuzzleLevel {
  int columns = 0, rows = 0;
  int pieces() const { return columns * rows; }
};

class ChooseLevelPopup : public PopupPanel {
 public:
  static constexpr const char* kSceneName = scenename::kChooseLevelPopup;
  // The five levels, 1 to 5.
  static constexpr std::array<PuzzleLevel, 5> kLevels{{{2, 2}, {3, 3}, {4, 4}, {4, 6}, {5, 7}}};
  // The knob runs along the panel's x axis from kSliderLeft to kSliderLeft + kSliderLength.
  static constexpr double kSliderLeft = 314, kSliderLength = 316;
  // The figure's eyes follow the knob.
  static constexpr double kEyesX = 257, kEyesDx = 7, kEyesY = 470, kEyesDy = -3;
  static constexpr double kMusicFade = 1000;
  static constexpr double kCutterTime = 200;
  // How long the knob glides to a tapped place on the track, ms.
  static constexpr double kGlideTime = 250;

  ChooseLevelPopup();

  // The level's grid; levels outside 1..5 are taken as the nearest one.
  static PuzzleLevel level(int level);
  // The knob's x for a stored level (level 1 at the left stop).
  static double knobXForLevel(int level);
  // The level a knob position picks: level 5 only at the right stop.
  static int levelForKnobX(double x);
  // "6x4": rows, the letter x, columns.
  static std::string levelText(int level);

  bool sliderTouch(const engine::TouchEvent& event);
  // A tap on the track (at x along the panel) or on an end icon: the knob glides there.
  void sliderTap(double x);
  void startPuzzle();

  const std::string& puzzleId() const { return pPuzzleId; }
  // What "numpieces" shows.
  const std::string& piecesText() const { return pPiecesText; }

 protected:
  void buildControls(const engine::SceneParams& params) override;

 private:
  int storedLevel() const;
  double knobCoordinate(const engine::TouchEvent& event) const;
  // Puts the knob at x (clamped to the track): pieces text, snap, stored level and eyes follow.
  void moveKnob(double x);
  void stopGlide();
  void placeEyes(double f);
  void showPieces(int level);

  std::string pPuzzleId;
  std::optional<int> pPuzzleNumber;
  std::string pPiecesText;
  engine::ObjectPtr pKnob, pEyes;
  double pTouchOffset = 0;
  bool pDragging = false;
  int pTouchId = 0;
  engine::TweenHandle pGlide = 0;
};

}  // namespace fabula
