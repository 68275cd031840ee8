// The engine's frame; see frame.h.
#include "engine/app/frame.h"

#include "engine/app/services.h"
#include "engine/render/texture.h"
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
//   5. memory let go since the last frame (a scene or popup destroyed, a large picture's
//      decoded copy freed) goes back to the system
//   6. drawing, when the host draws
namespace {
// A screen or popup that has gone has let go of its pictures and sounds, and a large picture
// that went into a texture has let go of its decoded copy: the allocator gives that memory
// back, so the footprint follows what is shown rather than every screen and picture seen.
void releaseWhatWasLetGo() {
  static uint64_t scenes = 0, uploads = 0;
  const uint64_t destroyed = runtime().scenes().destroyedCount();
  const uint64_t uploaded = largePictureUploads();
  if (destroyed == scenes && uploaded == uploads) return;
  scenes = destroyed, uploads = uploaded;
  releaseFreeMemory();
}
}  // namespace

void frame(FrameHost& host, FrameWork& work) {
  host.pollInput();
  runtime().advanceFrame();
  pumpServices();
  work.run();
  releaseWhatWasLetGo();
  host.draw();
}

}  // namespace engine
