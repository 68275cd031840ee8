// The star field; see starsgenerator.h.
#include "app/scenes/starsgenerator.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/ease.h"

namespace fabula {

// Runs a field of stars that renews itself inside a rectangle. start() makes five at once and sets
// a repeating timer for more; each star then fades in, waits for its own life timer, fades out
// through hideStar() and is taken out by destroyStar(), which frees its place in pStars. Timers
// and tweens reach the generator only while pLifetime lives, and destroy() cancels those still
// pending.
StarsGenerator::StarsGenerator(double x1, double y1, double x2, double y2)
    : pDisplayGroup(engine::Group::create()), pBounds{x1, y1, x2, y2} {
  pDisplayGroup->setHitTestable(false);
}

StarsGenerator::~StarsGenerator() { destroy(); }

void StarsGenerator::start() {
  for (int i = 0; i < 5; ++i) generateStar();
  // The period is chosen once: 101 to 500 ms.
  const int period = engine::random(pMaxCreationTime - pMinCreationTime) + pMinCreationTime;
  // A second start() replaces the running timer, so two never add stars side by side.
  if (pTimer) engine::runtime().timers().cancel(pTimer);
  pTimer = engine::runtime().timers().performWithDelay(
      period, [this](const engine::TimerEvent&) { generateStar(); }, 0, pLifetime.lifetime());
}

void StarsGenerator::generateStar() {
  // A full field skips this tick and the timer goes on; a star fading out still counts until
  // destroyStar().
  if (static_cast<int>(pStars.size()) >= pMaxStars) return;
  auto star = std::make_shared<Star>();
  star->image = engine::Image::create("resource/common/star.png", 20, 21);
  star->image->setHitTestable(false);
  // random() needs a span of at least 1; a degenerate rectangle puts stars on its edge.
  const int w = std::max(1, static_cast<int>(pBounds[2] - pBounds[0]));
  const int h = std::max(1, static_cast<int>(pBounds[3] - pBounds[1]));
  star->image->setPosition(static_cast<float>(engine::random(w) + pBounds[0]),
                           static_cast<float>(engine::random(h) + pBounds[1]));
  star->image->setScale(0.00001f, 0.00001f);
  star->image->setAlpha(0);
  star->image->setRotation(static_cast<float>(engine::random(360)));
  pDisplayGroup->insert(star->image);
  // The draw runs from 1 to 5, giving 0.6 to 1.0 in steps of 0.1; opacity and size are drawn
  // separately.
  const double alpha = (engine::random(5) + 5) / 10.0;
  const double scale = (engine::random(5) + 5) / 10.0;
  engine::TweenProps props;
  props.alpha = alpha;
  props.xScale = scale;
  props.yScale = scale;
  engine::TweenOptions opts;
  opts.time = 1500;
  star->tween = engine::runtime().tweens().to(star->image, props, opts);
  // With the default limits this is 2001 to 7000 ms, counted from the start of the 1500 ms
  // fade-in, so that fade is over before hideStar() is due.
  const int life = engine::random(pMaxLifeTime - pMinLifeTime) + pMinLifeTime;
  std::weak_ptr<Star> weak = star;
  star->lifeTimer = engine::runtime().timers().performWithDelay(
      life,
      [this, weak](const engine::TimerEvent&) {
        if (auto s = weak.lock()) {
          s->lifeTimer = 0;
          hideStar(s);
        }
      },
      1, pLifetime.lifetime());
  pStars.push_back(star);
}

void StarsGenerator::hideStar(const StarPtr& star) {
  if (!star || !star->image) return;
  engine::runtime().tweens().cancel(star->tween);
  engine::TweenProps props;
  props.alpha = 0;
  props.xScale = 0.0001;
  props.yScale = 0.0001;
  engine::TweenOptions opts;
  opts.time = 1500;
  std::weak_ptr<Star> weak = star;
  const engine::Lifetime alive = pLifetime.lifetime();
  opts.onComplete = [this, weak, alive] {
    // Must come before any use of this, which may be gone by the time the fade ends.
    if (!alive.alive()) return;
    if (auto s = weak.lock()) destroyStar(s);
  };
  star->tween = engine::runtime().tweens().to(star->image, props, opts);
}

void StarsGenerator::destroyStar(const StarPtr& star) {
  auto it = std::find(pStars.begin(), pStars.end(), star);
  // A star already taken out is left alone, so a repeated call does nothing.
  if (it == pStars.end()) return;
  pStars.erase(it);
  engine::runtime().tweens().cancel(star->tween);
  engine::runtime().timers().cancel(star->lifeTimer);
  star->tween = 0;
  star->lifeTimer = 0;
  if (star->image) star->image->removeSelf();
}

void StarsGenerator::destroy() {
  auto& tweens = engine::runtime().tweens();
  auto& timers = engine::runtime().timers();
  for (auto& s : pStars) {
    tweens.cancel(s->tween);
    timers.cancel(s->lifeTimer);
    s->tween = 0;
    s->lifeTimer = 0;
  }
  pStars.clear();
  if (pTimer) timers.cancel(pTimer);
  pTimer = 0;
}

}  // namespace fabula
