// The engine's frame; see frame.h.
#include "engine/app/frame.h"

#include "engine/app/services.h"
#include "engine/runtime/runtime.h"
#include "engine/system/memory.h"

namespace engine {

void FrameWork::run() {
  for (size_t i = 0; i < work_.size(); ++i) work_[i]();
}

// The order, fixed:
//   1. platform input: touches, taps, keys and text reach their listeners at once
//   2. the runtime's step: clock += 1000/30 ms, due timers, tweens (and their completions),
//      per-frame listeners (the scenes' enter-frame), then the scene changes asked for
//   3. services: mixer (sound ends), network answers, alert results, photos
//   4. the app's own per-frame work
//   5. memory a scene or popup destroyed in this frame left behind goes back to the system
//   6. drawing, when the host draws
namespace {
// A screen or popup that has gone has let go of its pictures and sounds: the allocator gives
// that memory back, so the footprint follows what is shown rather than every screen seen.
void releaseWhatScenesLeft() {
  static uint64_t seen = 0;
  const uint64_t destroyed = runtime().scenes().destroyedCount();
  if (destroyed == seen) return;
  seen = destroyed;
  releaseFreeMemory();
}
}  // namespace

void frame(FrameHost& host, FrameWork& work) {
  host.pollInput();
  runtime().advanceFrame();
  pumpServices();
  work.run();
  releaseWhatScenesLeft();
  host.draw();
}

}  // namespace engine
