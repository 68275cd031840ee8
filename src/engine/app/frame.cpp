// The engine's frame; see frame.h.
#include "engine/app/frame.h"

#include "engine/app/services.h"
#include "engine/runtime/runtime.h"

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
//   5. drawing, when the host draws
void frame(FrameHost& host, FrameWork& work) {
  host.pollInput();
  runtime().advanceFrame();
  pumpServices();
  work.run();
  host.draw();
}

}  // namespace engine
