// The engine's one runtime: the clock, timers, per-frame listeners, the global named events,
// tweens and the scene manager, and the frame step that drives them in a fixed order.
// Input comes before the step; services and drawing after it (the engine frame, app/frame.h).
#pragma once

#include <memory>

#include "engine/core/clock.h"
#include "engine/core/events.h"
#include "engine/core/timers.h"
#include "engine/scene/manager.h"
#include "engine/tween/tween.h"

namespace engine {

class Runtime {
 public:
  explicit Runtime(Clock::Mode mode = Clock::Mode::Virtual);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Clock& clock() { return clock_; }
  Timers& timers() { return timers_; }
  FrameListeners& frameListeners() { return frame_; }
  EventDispatcher& events() { return events_; }
  Tweens& tweens() { return tweens_; }
  SceneManager& scenes() { return scenes_; }

  // One frame: clock -> due timers -> tweens (completions) -> per-frame listeners ->
  // scene changes.
  void advanceFrame();

  // Destroys the scenes and drops every timer, tween and listener (while the runtime is
  // still reachable, since their destroy code may call back into it).
  void shutdown();

 private:
  Clock clock_;
  Timers timers_;
  FrameListeners frame_;
  EventDispatcher events_;
  Tweens tweens_;
  SceneManager scenes_;
};

// The global runtime, created at first use and kept until the process ends.
Runtime& runtime();
// Tests: shuts the runtime down and starts a fresh one at first use.
void resetRuntime();

}  // namespace engine
