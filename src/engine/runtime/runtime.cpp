// The global runtime and its frame step.
#include "engine/runtime/runtime.h"

namespace engine {

Runtime::Runtime(Clock::Mode mode)
    : clock_(mode), timers_(clock_), tweens_(clock_), scenes_(clock_) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::advanceFrame() {
  clock_.advanceFrame();
  timers_.step();
  tweens_.step();
  frame_.dispatch({clock_.nowMs(), clock_.deltaMs(), clock_.frameCount()});
  scenes_.step();
}

void Runtime::shutdown() {
  scenes_.removeAll();
  tweens_.cancelAll();
  timers_.cancelAll();
  frame_.clear();
  events_.removeAllListeners();
}

namespace {
// Never deleted at exit: "nothing is torn down before the app ends", and scene code
// running from static destructors would find a half-destroyed runtime.
Runtime*& instance() {
  static Runtime* r = nullptr;
  return r;
}
}  // namespace

Runtime& runtime() {
  Runtime*& r = instance();
  if (!r) r = new Runtime();
  return *r;
}

void resetRuntime() {
  Runtime*& r = instance();
  if (!r) return;
  // Shut down while runtime() still answers with this instance.
  r->shutdown();
  Runtime* old = r;
  r = nullptr;
  delete old;
}

}  // namespace engine
