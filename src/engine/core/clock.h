// The engine's millisecond clock. Real mode follows the wall clock (a window);
// virtual mode moves exactly one frame per advanceFrame (headless runs and tests),
// so runs repeat to the millisecond. The time only changes between frames.
#pragma once

#include <chrono>
#include <cstdint>

namespace engine {

// One frame at 30 frames per second.
inline constexpr double kFrameMs = 1000.0 / 30.0;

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
  std::chrono::steady_clock::time_point origin_;
};

}  // namespace engine
