// Tweens: property animations of display objects on the frame clock, by handle and tag.
// A tween holds its object weakly: once the object is gone or removed from the tree the
// tween stops without calling back. Start values are read when the delay ends; at the end
// the final values are set exactly and then the completion runs.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/lifetime.h"
#include "engine/display/object.h"
#include "engine/tween/ease.h"

namespace engine {

using TweenHandle = uint64_t;  // 0 is never a tween

// Target values (for `to`) or start values (for `from`); absent ones are left alone.
struct TweenProps {
  std::optional<double> x{}, y{}, xScale{}, yScale{}, rotation{}, alpha{};

  // A free numeric channel for anything else (a scroll position, a volume): `set` receives
  // the eased value from `from` to `to`. With `get`, the start value is read from it when
  // the delay ends instead of taking `from`.
  std::function<void(double)> set{};
  std::function<double()> get{};
  double from = 0, to = 0;
};

struct TweenOptions {
  double time = 500;  // ms; 0 completes on the next step
  double delay = 0;   // ms
  Ease ease = ease::linear;
  std::function<void()> onComplete{};
  std::string tag{};
  // Extra weak owner, e.g. for a tween with no display object (only the `set` channel).
  Lifetime owner{};
};

class Tweens {
 public:
  explicit Tweens(const Clock& clock) : clock_(clock) {}

  // Moves the target's properties from their values when the delay ends to `props`.
  // The target may be null for a tween of the `set` channel only.
  TweenHandle to(const ObjectPtr& target, TweenProps props, TweenOptions opts = {});
  // Moves the target from `props` back to the values it has now: it takes the `props`
  // values at this call (so nothing jumps after a delay) and returns to its present ones.
  // The free channel runs from `from` to `to` as with `to`.
  TweenHandle from(const ObjectPtr& target, TweenProps props, TweenOptions opts = {});

  bool cancel(TweenHandle h);
  // Returns how many tweens were cancelled. An empty tag matches nothing.
  int cancelTag(const std::string& tag);
  int cancelAll(const DisplayObject* target);
  int cancelAll(const ObjectPtr& target) { return cancelAll(target.get()); }
  void cancelAll();

  bool pause(TweenHandle h);
  bool resume(TweenHandle h);
  int pauseTag(const std::string& tag);
  int resumeTag(const std::string& tag);

  bool isActive(TweenHandle h) const;
  size_t count() const;

  // Advances every tween to the clock's current time, in creation order. Tweens created
  // during this step (e.g. by a completion) start with the next step.
  void step();

 private:
  struct Channel {
    double from = 0, to = 0;
  };
  struct Tween {
    TweenHandle id = 0;
    WeakObject target;
    bool hasTarget = false;
    TweenProps props;
    TweenOptions opts;
    double created = 0;  // clock time at creation
    double begin = 0;    // when the delay ended (valid once started)
    double pausedAt = 0;
    bool started = false, paused = false, dead = false;
    std::optional<Channel> x, y, xScale, yScale, rotation, alpha, custom;
  };
  Tween* find(TweenHandle h);
  const Tween* find(TweenHandle h) const;
  TweenHandle add(const ObjectPtr& target, TweenProps props, TweenOptions opts);
  static void start(Tween& t, DisplayObject* obj);
  static void apply(Tween& t, DisplayObject* obj, double progress, bool end);
  void sweep();

  const Clock& clock_;
  std::deque<Tween> tweens_;  // creation order; references survive push_back
  TweenHandle nextId_ = 1;
  bool stepping_ = false;
};

}  // namespace engine
