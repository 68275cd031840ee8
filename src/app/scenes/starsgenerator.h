// The twinkling star field above the puzzle board and the tale's scenes: small stars fade in
// at random places inside a rectangle, live a few seconds and fade out, never more than
// eleven at once. It runs on its own timers from start() until destroy().
#pragma once

#include <memory>
#include <vector>

#include "engine/core/lifetime.h"
#include "engine/core/timers.h"
#include "engine/display/image.h"
#include "engine/display/object.h"
#include "engine/tween/tween.h"

namespace fabula {

class StarsGenerator {
 public:
  struct Star {
    std::shared_ptr<engine::Image> image;
    engine::TweenHandle tween = 0;
    engine::TimerHandle lifeTimer = 0;
  };
  using StarPtr = std::shared_ptr<Star>;

  // Bounds x1, y1, x2, y2 in the group's coordinates.
  StarsGenerator(double x1, double y1, double x2, double y2);
  ~StarsGenerator();
  StarsGenerator(const StarsGenerator&) = delete;
  StarsGenerator& operator=(const StarsGenerator&) = delete;

  void start();
  void generateStar();
  void hideStar(const StarPtr& star);
  void destroyStar(const StarPtr& star);
  void destroy();

  engine::GroupPtr pDisplayGroup;
  double pBounds[4];
  std::vector<StarPtr> pStars;
  int pMaxStars = 11;
  int pMinCreationTime = 100, pMaxCreationTime = 500;
  int pMinLifeTime = 2000, pMaxLifeTime = 7000;
  engine::TimerHandle pTimer = 0;

 private:
  // Timers and tweens hold this weakly, so a generator that is gone never hears them.
  engine::LifetimeToken pLifetime;
};

}  // namespace fabula
