// Tweens advance in creation order on every step; a finished tween lands exactly on its
// targets before its completion runs, and a tween whose object went away just stops.
#include "engine/tween/tween.h"

#include <algorithm>

namespace engine {

// Animates object properties and a free numeric channel by recomputing each value from the clock
// rather than adding increments. New tweens join the end of a deque under rising ids, which keeps
// it sorted for lookup by handle. On a step a tween waits out its delay, captures its start
// values, applies eased values and finally completes. When two tweens drive the same property, the
// later-created one writes last. Cancelling marks a tween dead, and erasing waits until no step is
// running, since callbacks may re-enter this class.
TweenHandle Tweens::to(const ObjectPtr& target, TweenProps props, TweenOptions opts) {
  return add(target, std::move(props), std::move(opts));
}

TweenHandle Tweens::from(const ObjectPtr& target, TweenProps props, TweenOptions opts) {
  // The object takes the start values at once and returns to where it is now, so its end
  // state never shows during the delay.
  if (target) {
    DisplayObject& o = *target;
    // Exchanges the given start value with the present one, leaving the end value in props. With
    // the object at x = 100 and props.x = 20, the object moves to 20 now and the tween then
    // targets 100.
    auto swap = [&](std::optional<double>& p, float now, void (DisplayObject::*set)(float)) {
      if (!p) return;
      const double start = *p;
      p = now;
      (o.*set)(static_cast<float>(start));
    };
    swap(props.x, o.x(), &DisplayObject::setX);
    swap(props.y, o.y(), &DisplayObject::setY);
    swap(props.xScale, o.xScale(), &DisplayObject::setXScale);
    swap(props.yScale, o.yScale(), &DisplayObject::setYScale);
    swap(props.rotation, o.rotation(), &DisplayObject::setRotation);
    swap(props.alpha, o.alpha(), &DisplayObject::setAlpha);
  }
  return add(target, std::move(props), std::move(opts));
}

TweenHandle Tweens::add(const ObjectPtr& target, TweenProps props, TweenOptions opts) {
  Tween t;
  t.id = nextId_++;
  t.target = target;
  // Remembered separately because a weak pointer that never had an object looks the same as one
  // whose object is gone.
  t.hasTarget = target != nullptr;
  t.props = std::move(props);
  t.opts = std::move(opts);
  // The step calls the curve without checking it for null.
  if (!t.opts.ease) t.opts.ease = ease::linear;
  t.created = clock_.nowMs();
  tweens_.push_back(std::move(t));
  return tweens_.back().id;
}

void Tweens::start(Tween& t, DisplayObject* obj) {
  t.started = true;
  if (obj) {
    // Only requested properties get a channel; apply leaves the rest of the object untouched.
    auto read = [](std::optional<Channel>& ch, const std::optional<double>& target, double now) {
      if (target) ch = Channel{now, *target};
    };
    read(t.x, t.props.x, obj->x());
    read(t.y, t.props.y, obj->y());
    read(t.xScale, t.props.xScale, obj->xScale());
    read(t.yScale, t.props.yScale, obj->yScale());
    read(t.rotation, t.props.rotation, obj->rotation());
    read(t.alpha, t.props.alpha, obj->alpha());
  }
  if (t.props.set) t.custom = Channel{t.props.get ? t.props.get() : t.props.from, t.props.to};
}

void Tweens::apply(Tween& t, DisplayObject* obj, double p, bool end) {
  // The end value bypasses the curve and the arithmetic, so it is exact. Midway, 10 to 30 at p =
  // 0.25 gives 15, and an overshooting p = 1.1 gives 32.
  auto value = [&](const Channel& ch) { return end ? ch.to : ch.from + (ch.to - ch.from) * p; };
  if (obj) {
    if (t.x) obj->setX(static_cast<float>(value(*t.x)));
    if (t.y) obj->setY(static_cast<float>(value(*t.y)));
    if (t.xScale) obj->setXScale(static_cast<float>(value(*t.xScale)));
    if (t.yScale) obj->setYScale(static_cast<float>(value(*t.yScale)));
    if (t.rotation) obj->setRotation(static_cast<float>(value(*t.rotation)));
    if (t.alpha) obj->setAlpha(static_cast<float>(value(*t.alpha)));
  }
  if (t.custom && t.props.set) t.props.set(value(*t.custom));
}

Tweens::Tween* Tweens::find(TweenHandle h) {
  // Binary search relies on ascending ids, so tweens must only be appended and sweeping must keep
  // their order. Dead entries can linger during a step and count as not found.
  auto it = std::lower_bound(tweens_.begin(), tweens_.end(), h,
                             [](const Tween& t, TweenHandle id) { return t.id < id; });
  if (it == tweens_.end() || it->id != h || it->dead) return nullptr;
  return &*it;
}

const Tweens::Tween* Tweens::find(TweenHandle h) const {
  return const_cast<Tweens*>(this)->find(h);
}

namespace {
template <class T>
void kill(T& t) {
  t.dead = true;
  // Drop the captures at once: a completion may hold the last reference to something.
  t.opts.onComplete = nullptr;
  t.props.set = nullptr;
  t.props.get = nullptr;
}
}  // namespace

bool Tweens::cancel(TweenHandle h) {
  Tween* t = find(h);
  if (!t) return false;
  kill(*t);
  sweep();
  return true;
}

int Tweens::cancelTag(const std::string& tag) {
  // Untagged tweens carry an empty tag, so without this check they would all match.
  if (tag.empty()) return 0;
  int n = 0;
  for (auto& t : tweens_)
    if (!t.dead && t.opts.tag == tag) kill(t), ++n;
  sweep();
  return n;
}

int Tweens::cancelAll(const DisplayObject* target) {
  if (!target) return 0;
  int n = 0;
  for (auto& t : tweens_)
    if (!t.dead && t.hasTarget && t.target.lock().get() == target) kill(t), ++n;
  sweep();
  return n;
}

void Tweens::cancelAll() {
  for (auto& t : tweens_) kill(t);
  sweep();
}

bool Tweens::pause(TweenHandle h) {
  Tween* t = find(h);
  // Pausing twice must not overwrite pausedAt, or the first part of the pause would count as
  // running time.
  if (!t || t->paused) return false;
  t->paused = true;
  t->pausedAt = clock_.nowMs();
  return true;
}

bool Tweens::resume(TweenHandle h) {
  Tween* t = find(h);
  if (!t || !t->paused) return false;
  // Moving both times forward by the pause keeps the remaining delay or progress. Created at 1000
  // with a 200 ms delay, paused at 1100 and resumed at 1600, a tween gets created = 1500 and
  // begins at 1700, still 100 ms away.
  const double shift = clock_.nowMs() - t->pausedAt;
  t->created += shift;
  t->begin += shift;
  t->paused = false;
  return true;
}

int Tweens::pauseTag(const std::string& tag) {
  int n = 0;
  for (auto& t : tweens_)
    if (!t.dead && !tag.empty() && t.opts.tag == tag && pause(t.id)) ++n;
  return n;
}

int Tweens::resumeTag(const std::string& tag) {
  int n = 0;
  for (auto& t : tweens_)
    if (!t.dead && !tag.empty() && t.opts.tag == tag && resume(t.id)) ++n;
  return n;
}

bool Tweens::isActive(TweenHandle h) const { return find(h) != nullptr; }

// Paused tweens are included.
size_t Tweens::count() const {
  return std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return !t.dead; });
}

void Tweens::sweep() {
  // Erasing now would shift the indexes and break the references the running step holds; that step
  // sweeps when it ends.
  if (stepping_) return;
  tweens_.erase(
      std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.dead; }),
      tweens_.end());
}

void Tweens::step() {
  // A callback that calls step again gets no nested pass.
  if (stepping_) return;
  stepping_ = true;
  const double now = clock_.nowMs();
  const size_t n = tweens_.size();  // tweens made by completions start next step
  for (size_t i = 0; i < n; ++i) {
    // Completions and setters may add tweens; the deque keeps references valid meanwhile.
    if (tweens_[i].dead || tweens_[i].paused) continue;
    // Holds the object alive through the setters and the completion.
    ObjectPtr obj;
    if (tweens_[i].hasTarget) {
      obj = tweens_[i].target.lock();
      if (!obj || obj->isRemoved()) {
        kill(tweens_[i]);
        continue;
      }
    }
    if (!tweens_[i].opts.owner.alive()) {
      kill(tweens_[i]);
      continue;
    }
    Tween& t = tweens_[i];
    if (!t.started) {
      if (now + kTimeEpsilonMs < t.created + t.opts.delay) continue;
      // Counts from the exact end of the delay, not from this frame. With created = 1000, a delay
      // of 100 and a frame at 1110, 10 ms have already elapsed.
      t.begin = t.created + std::max(0.0, t.opts.delay);
      start(t, obj.get());
    }
    const double elapsed = now - t.begin;
    // Testing for a zero time first also keeps the division below from seeing it.
    if (t.opts.time <= 0 || elapsed + kTimeEpsilonMs >= t.opts.time) {
      apply(t, obj.get(), 1.0, true);
      // Taken out before kill clears it. The completion then runs with its tween already inactive,
      // so cancelling that handle from inside returns false.
      auto done = std::move(t.opts.onComplete);
      kill(t);
      if (done) done();
    } else {
      apply(t, obj.get(), t.opts.ease(elapsed / t.opts.time), false);
    }
  }
  // Must be cleared before the sweep, which otherwise returns at once.
  stepping_ = false;
  sweep();
}

}  // namespace engine
