// The mixer accessor and the channel choice both backends share.
#include "engine/audio/mixer.h"

#include <chrono>

#include "engine/audio/simmixer.h"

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
  if (!m) {
    auto start = std::chrono::steady_clock::now();
    m = std::make_shared<SimulatedMixer>([start] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    });
  }
  return *m;
}

void setMixer(std::shared_ptr<Mixer> m) { current() = std::move(m); }

}  // namespace engine
