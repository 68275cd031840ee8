// The mixer accessor and the channel choice both backends share.
#include "engine/audio/mixer.h"

#include "engine/audio/simmixer.h"
#include "engine/runtime/runtime.h"

namespace engine {
namespace {
std::shared_ptr<Mixer>& current() {
  static std::shared_ptr<Mixer> m;
  return m;
}
}  // namespace

int Mixer::findFreeChannel() const {
  for (int c = reservedChannels() + 1; c <= kChannels; ++c)
    if (!isActive(c)) return c;
  return 0;
}

Mixer& mixer() {
  auto& m = current();
  // Until the app picks one: simulated on the runtime's clock, virtual in tests and harness runs.
  if (!m) m = std::make_shared<SimulatedMixer>([] { return runtime().clock().nowMs(); });
  return *m;
}

void setMixer(std::shared_ptr<Mixer> m) { current() = std::move(m); }

}  // namespace engine
