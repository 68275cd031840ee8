// The services' start and per-frame pump; see services.h.
#include "engine/app/services.h"

#include "engine/app/launch.h"
#include "engine/audio/internal/sdlmixer.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/net/http.h"
#include "engine/runtime/runtime.h"
#include "engine/system/alerts.h"
#include "engine/system/device.h"
#include "engine/system/photos.h"
#include "engine/system/usage.h"

namespace engine {

// Brings up the device facts and one mixer, pumps the services' queued work each frame and takes
// them down at the end. Both kinds of simulated mixer, headless or silent window, run on the
// runtime's clock. Pumping goes through the mixer that startServices installs, so start comes
// first and shutdown last.
std::shared_ptr<Mixer> openWindowMixer(std::function<double()> clock) {
  if (auto m = SdlMixer::open()) return m;
  log("[audio] no sound device: the app runs silent");
  return std::make_shared<SimulatedMixer>(std::move(clock));
}

void startServices(const LaunchOptions& options) {
  setDevice(DeviceInfo::detect(options.lang, options.store));
  auto clock = [] { return runtime().clock().nowMs(); };
  if (options.headless) {
    auto sim = std::make_shared<SimulatedMixer>(clock);
    if (!options.out.empty()) {
      std::string file = joinPath(options.out, "audio.log");
      // Empties the log first, because the recorder only appends and would otherwise add to an
      // earlier run's lines.
      writeFileAtomic(file, "");
      // The path is captured by copy, since the recorder outlives this block.
      sim->setRecorder([file](std::string_view line) { appendLine(file, line); });
    }
    setMixer(sim);
    photos().setAcceptsDrops(false);
  } else {
    setMixer(openWindowMixer(clock));
    applyKeepAwake();
  }
}

void pumpServices() {
  mixer().pump();
  net::pump();
  alerts().pump();
  pumpPhotos();
}

void shutdownServices() {
  net::shutdown();
  setMixer(nullptr);  // closes the sound device while SDL is still up
}

}  // namespace engine
