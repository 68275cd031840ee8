// Timers on the frame clock: due timers fire in due order once per frame at most.
#include "engine/core/timers.h"

#include <algorithm>

namespace engine {

TimerHandle Timers::performWithDelay(double ms, TimerFn fn, int iterations, Lifetime owner) {
  Timer t;
  t.id = nextId_++;
  t.delay = ms > 0 ? ms : 0;
  t.due = clock_.nowMs() + t.delay;
  t.iterations = iterations < 0 ? 0 : iterations;
  t.fn = std::make_shared<TimerFn>(std::move(fn));
  t.owner = std::move(owner);
  timers_.push_back(std::move(t));
  return timers_.back().id;
}

Timers::Timer* Timers::find(TimerHandle h) {
  // Ids ascend with creation, so a binary search finds the entry.
  auto it = std::lower_bound(timers_.begin(), timers_.end(), h,
                             [](const Timer& t, TimerHandle id) { return t.id < id; });
  if (it == timers_.end() || it->id != h || it->dead) return nullptr;
  return &*it;
}

const Timers::Timer* Timers::find(TimerHandle h) const {
  return const_cast<Timers*>(this)->find(h);
}

bool Timers::cancel(TimerHandle h) {
  Timer* t = find(h);
  if (!t) return false;
  t->dead = true;
  t->fn = nullptr;  // release captures now, not at the next sweep
  if (!stepping_) sweep();
  return true;
}

std::optional<double> Timers::pause(TimerHandle h) {
  Timer* t = find(h);
  if (!t) return std::nullopt;
  if (!t->paused) {
    t->paused = true;
    t->remaining = std::max(0.0, t->due - clock_.nowMs());
  }
  return t->remaining;
}

std::optional<double> Timers::resume(TimerHandle h) {
  Timer* t = find(h);
  if (!t) return std::nullopt;
  if (!t->paused) return std::max(0.0, t->due - clock_.nowMs());
  t->paused = false;
  t->due = clock_.nowMs() + t->remaining;
  return t->remaining;
}

bool Timers::isActive(TimerHandle h) const { return find(h) != nullptr; }

bool Timers::isPaused(TimerHandle h) const {
  const Timer* t = find(h);
  return t && t->paused;
}

void Timers::cancelAll() {
  for (auto& t : timers_) {
    t.dead = true;
    t.fn = nullptr;
  }
  if (!stepping_) sweep();
}

size_t Timers::count() const {
  return std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.dead; });
}

void Timers::sweep() {
  timers_.erase(
      std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.dead; }),
      timers_.end());
}

void Timers::step() {
  if (stepping_) return;  // a callback cannot re-enter the step
  stepping_ = true;
  const double now = clock_.nowMs();
  const TimerHandle firstNew = nextId_;  // timers made by callbacks wait for the next frame

  std::vector<Due>& due = due_;
  due.clear();
  for (auto& t : timers_) {
    if (t.dead || t.paused) continue;
    if (!t.owner.alive()) {
      t.dead = true;
      t.fn = nullptr;
      continue;
    }
    if (t.due <= now + kTimeEpsilonMs) due.push_back({t.due, t.id});
  }
  std::stable_sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
    return a.due != b.due ? a.due < b.due : a.id < b.id;
  });

  for (const Due& d : due) {
    if (d.id >= firstNew) continue;
    Timer* t = find(d.id);
    // Cancelled, paused or its owner gone since the list was made: skip it.
    if (!t || t->paused) continue;
    if (!t->owner.alive()) {
      t->dead = true;
      t->fn = nullptr;
      continue;
    }
    t->count++;
    TimerEvent ev{t->id, t->count, now};
    bool last = t->iterations != 0 && t->count >= t->iterations;
    if (last) {
      t->dead = true;
    } else {
      // Keep the period on average; after a stall start counting again from now rather
      // than firing on every frame to catch up.
      t->due += t->delay;
      if (t->due <= now + kTimeEpsilonMs) t->due = now + t->delay;
    }
    // The vector may grow during the call, so the callback runs from a copy.
    std::shared_ptr<TimerFn> fn = last ? std::move(t->fn) : t->fn;
    if (fn && *fn) (*fn)(ev);
  }
  sweep();
  stepping_ = false;
}

}  // namespace engine
