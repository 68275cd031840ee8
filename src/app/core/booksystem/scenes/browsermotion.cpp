// The strip's movement: drag, glide, settle; see browsermotion.h.
#include "app/core/booksystem/scenes/browsermotion.h"

#include <algorithm>
#include <cmath>

namespace fabula {
namespace {
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

StripMotion::StripMotion(int count) : thumbnails(std::max(0, count)) {}

double StripMotion::thumbnailX(int k) { return (k - 1) * kThumbnailSpacing + kFirstThumbnailX; }

double StripMotion::scaleAt(double distance) {
  // Never below 0: far thumbnails are invisible anyway, and a negative scale would mirror them.
  return std::max(0.0, 1 - std::abs(distance) * kScaleLossPerUnit);
}

double StripMotion::alphaAt(double distance) {
  return std::max(0.0, 1 - std::abs(distance) * kAlphaLossPerUnit);
}

double StripMotion::distanceFromCentre(int k) const {
  return std::abs(x + thumbnailX(k) - kCentreX);
}

double StripMotion::leftLimit() const {
  // With one thumbnail the plain rule would lie right of the right limit and the strip would
  // never rest; it then gets the same overscroll on both sides.
  return std::min(-(thumbnails * kThumbnailSpacing) - kLeftOverscroll + kCentreX, -kLeftOverscroll);
}

void StripMotion::move(double d) {
  if (!std::isfinite(d)) return;
  x -= d;
  if (x > kRightLimit) {
    x = kRightLimit;
    currentSpeed = -kLimitSpeed;
  } else if (x < leftLimit()) {
    x = leftLimit();
    currentSpeed = kLimitSpeed;
  }
}

void StripMotion::began(double fingerX) {
  fingerX = finiteOr(fingerX, fingerPosition);
  focused = true;
  currentSpeed = 0;
  speedHistory.clear();
  oldFingerPosition = fingerPosition = fingerX;
  snapping = false;
  acceleration = 0;
}

void StripMotion::moved(double fingerX) {
  if (focused) fingerPosition = finiteOr(fingerX, fingerPosition);
}

void StripMotion::released() {
  if (!focused) return;
  focused = false;
  speedSum = 0;
  for (double s : speedHistory) speedSum += s;
  currentSpeed = speedHistory.empty() ? 0 : speedSum / static_cast<double>(speedHistory.size());
}

bool StripMotion::step() {
  const double before = x;
  if (focused) {
    const double movement = fingerPosition - oldFingerPosition;
    speedHistory.push_back(movement);
    while (speedHistory.size() > kSpeedHistorySize) speedHistory.pop_front();
    move(-movement);
    oldFingerPosition = fingerPosition;
    return x != before;
  }
  if (!currentSpeed || *currentSpeed == 0) return false;
  double& speed = *currentSpeed;
  if (std::abs(speed) > kGlideSpeed) {
    speed = speed > 0 ? std::max(0.0, speed - kGlideDeceleration)
                      : std::min(0.0, speed + kGlideDeceleration);
    move(-speed);
  } else if (!snapping) {
    startSettling();
  } else {
    settle();
  }
  return x != before;
}

void StripMotion::startSettling() {
  move(-*currentSpeed);  // a limit may turn the speed back here
  snapping = true;
  const double speed = *currentSpeed;
  const double cell = std::ceil(x / kThumbnailSpacing);
  double target = (speed < 0 ? cell - 1 : cell) * kThumbnailSpacing;
  // The next grid point may lie past a limit; the strip then settles back onto the last one
  // inside, or it would press against the limit for ever.
  const double highest = std::floor(kRightLimit / kThumbnailSpacing) * kThumbnailSpacing;
  const double lowest = std::ceil(leftLimit() / kThumbnailSpacing) * kThumbnailSpacing;
  target = std::clamp(target, std::min(lowest, highest), highest);
  const double distance = target - x;
  if (distance == 0) {
    // Already on the grid: nothing to decelerate over.
    rest();
    return;
  }
  u = (distance > 0) == (speed > 0) ? speed : std::copysign(kLimitSpeed, distance);
  x1 = target;
  acceleration = -u * u / (2 * distance);
  initialTime = 1;
  x0 = x;
}

void StripMotion::settle() {
  if (std::abs(x - x1) <= kSnapEndDistance) {
    moveTo(x1);
    rest();
    return;
  }
  const double t = initialTime++;
  // The curve reaches x1 at this frame and turns back after it. A fast short settling can
  // step over the last unit around x1, so the turning point ends it too.
  const double turn = 2 * (x1 - x0) / u;
  if (!(t < turn)) {
    moveTo(x1);
    rest();
    return;
  }
  moveTo(x0 + u * t + 0.5 * acceleration * t * t);
}

void StripMotion::rest() {
  currentSpeed = 0;
  snapping = false;
}

}  // namespace fabula
