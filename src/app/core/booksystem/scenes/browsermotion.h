// How the scene browser's strip of thumbnails moves along x: it follows the finger, glides
// after a flick, slows down and settles on the grid of thumbnail positions, held inside its
// limits. Positions are design-canvas units; showing the strip is the browser's business.
#pragma once

#include <deque>
#include <optional>

namespace fabula {

class StripMotion {
 public:
  static constexpr double kThumbnailSpacing = 240;
  static constexpr double kFirstThumbnailX = 480;
  // The canvas centre: a thumbnail there is shown at full size.
  static constexpr double kCentreX = 480;
  static constexpr double kScaleLossPerUnit = 0.0006;
  static constexpr double kAlphaLossPerUnit = 0.0015;
  static constexpr double kRightLimit = 100;
  static constexpr double kLeftOverscroll = 100;
  static constexpr double kGlideSpeed = 11;        // units per frame
  static constexpr double kGlideDeceleration = 2;  // units per frame, each frame
  static constexpr double kLimitSpeed = 10;        // units per frame, pointing back
  static constexpr double kSnapEndDistance = 1;
  static constexpr std::size_t kSpeedHistorySize = 10;

  explicit StripMotion(int thumbnails = 0);

  // x of the k-th thumbnail (from 1) within the strip.
  static double thumbnailX(int k);
  // Scale and alpha of a thumbnail this far from the centre.
  static double scaleAt(double distance);
  static double alphaAt(double distance);
  double distanceFromCentre(int k) const;

  double leftLimit() const;
  // The strip's x decreases by d, held inside the limits; a limit turns the speed back.
  void move(double d);

  // The finger on the strip.
  void began(double fingerX);
  void moved(double fingerX);
  void released();

  // One frame. True when the strip moved.
  bool step();
  bool resting() const { return !focused && (!currentSpeed || *currentSpeed == 0); }

  int thumbnails = 0;
  double x = 0;
  bool focused = false;
  std::optional<double> currentSpeed;  // units per frame, positive to the right
  std::deque<double> speedHistory;
  double oldFingerPosition = 0;
  double fingerPosition = 0;
  double speedSum = 0;
  bool snapping = false;
  // The settling: from x0 at speed u towards x1 with a constant deceleration, in frames.
  double x0 = 0;
  double u = 0;
  double x1 = 0;
  double acceleration = 0;
  int initialTime = 0;

 private:
  void startSettling();
  void settle();
  void moveTo(double p) { move(x - p); }
  void rest();
};

}  // namespace fabula
