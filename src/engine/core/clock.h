// The engine's millisecond clock. Real mode follows the wall clock (a window);
// virtual mode moves exactly one frame per advanceFrame (headless runs and tests),
// so runs repeat to the millisecond. The time only changes between frames.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

// One frame at 30 frames per second.
inline constexpr double kFrameMs = 1000.0 / 30.0;
// Frame times are sums of thirds of a millisecond; comparisons of due times allow this
// much rounding so that a 100 ms wait ends on the frame at 100 ms, not one frame later.
inline constexpr double kTimeEpsilonMs = 1e-6;

class Clock {
 public:
  enum class Mode { Real, Virtual };

  explicit Clock(Mode mode = Mode::Virtual);

  Mode mode() const { return mode_; }
  // Switching keeps the current time, so nothing jumps.
  void setMode(Mode mode);

  // Milliseconds since start, as of the current frame (constant within a frame).
  double nowMs() const { return now_; }
  // Length of the last frame in ms (kFrameMs in virtual mode).
  double deltaMs() const { return delta_; }
  // Frames advanced so far.
  uint64_t frameCount() const { return frames_; }

  // Moves to the next frame: +kFrameMs (virtual) or a fresh wall-clock reading (real).
  void advanceFrame();

 private:
  double wallMs() const;

  Mode mode_;
  double now_ = 0, delta_ = 0;
  uint64_t frames_ = 0;
  // Real mode: now_ = wallMs() - wallOffset_.
  double wallOffset_ = 0;
  // Virtual mode: now_ = virtualBase_ + (frames_ - virtualFrame0_) * 1000 / 30, computed
  // whole each frame so that 30 frames make exactly 1000 ms (no drift from adding).
  double virtualBase_ = 0;
  uint64_t virtualFrame0_ = 0;
  std::chrono::steady_clock::time_point origin_;
};

}  // namespace engine
