// The frame clock: a fixed step in virtual mode, wall-clock readings in real mode.
#include "engine/core/clock.h"

namespace engine {

Clock::Clock(Mode mode) : mode_(mode), origin_(std::chrono::steady_clock::now()) {}

double Clock::wallMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin_)
      .count();
}

void Clock::setMode(Mode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  // Continue from the current time in the new mode.
  if (mode_ == Mode::Real) {
    wallOffset_ = wallMs() - now_;
  } else {
    virtualBase_ = now_;
    virtualFrame0_ = frames_;
  }
}

void Clock::advanceFrame() {
  double next =
      mode_ == Mode::Virtual
          ? virtualBase_ + static_cast<double>(frames_ + 1 - virtualFrame0_) * 1000.0 / 30.0
          : wallMs() - wallOffset_;
  // A wall clock never runs backwards here, but keep time monotonic regardless.
  if (next < now_) next = now_;
  delta_ = next - now_;
  now_ = next;
  ++frames_;
}

}  // namespace engine
