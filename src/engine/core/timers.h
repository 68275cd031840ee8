// One-shot and repeating timers on the frame clock. Timers fire only on frame boundaries,
// in the order they fall due, at most once per frame each; a 1 ms timer fires on the next
// frame. Timers hold only weak links to their owners, so a timer of a gone screen never fires.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/lifetime.h"

namespace engine {

using TimerHandle = uint64_t;  // 0 is never a timer

struct TimerEvent {
  TimerHandle handle = 0;
  int count = 0;    // how many times this timer has fired, this time included
  double time = 0;  // the frame time (ms) at which it fired
};

using TimerFn = std::function<void(const TimerEvent&)>;

class Timers {
 public:
  explicit Timers(const Clock& clock) : clock_(clock) {}

  // Runs fn after ms (negative counts as 0), `iterations` times (0 or -1: forever).
  // With an owner, the timer is dropped silently once the owner is gone or removed.
  TimerHandle performWithDelay(double ms, TimerFn fn, int iterations = 1, Lifetime owner = {});

  // False for an unknown or finished timer (cancelling twice is harmless).
  bool cancel(TimerHandle h);
  // Returns the ms left until the next firing; nothing for an unknown timer.
  // Pausing a paused timer and resuming a running one return the time left, unchanged.
  std::optional<double> pause(TimerHandle h);
  std::optional<double> resume(TimerHandle h);
  bool isActive(TimerHandle h) const;
  bool isPaused(TimerHandle h) const;
  void cancelAll();
  size_t count() const;

  // Fires the timers due at the clock's current time. Timers created while this runs wait
  // for the next frame.
  void step();

 private:
  struct Timer {
    TimerHandle id = 0;
    double delay = 0, due = 0, remaining = 0;
    int iterations = 1, count = 0;
    bool paused = false, dead = false;
    std::shared_ptr<TimerFn> fn;  // shared, so a firing holds it without copying
    Lifetime owner;
  };
  Timer* find(TimerHandle h);
  const Timer* find(TimerHandle h) const;
  void sweep();

  struct Due {
    double due;
    TimerHandle id;
  };
  std::vector<Due> due_;  // reused by every step
  const Clock& clock_;
  std::vector<Timer> timers_;  // in creation order (ids ascending)
  TimerHandle nextId_ = 1;
  bool stepping_ = false;
};

}  // namespace engine
