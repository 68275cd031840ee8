// The engine's frame: one function for the window loop and the headless harness, so the order
// of its steps is written once. What differs between the two (where input comes from, when to
// draw) is the host's; per-frame work the app adds lives on a FrameWork the caller owns.
#pragma once

#include <deque>
#include <functional>

namespace engine {

// The window or the harness around the engine's step.
class FrameHost {
 public:
  virtual ~FrameHost() = default;
  // Platform input, dispatched as it is read (the window's events; the harness queues its
  // touches before the frame, so it reads nothing here).
  virtual void pollInput() {}
  // The window draws when something changed; the harness never (its shots draw).
  virtual void draw() {}
};

// Work the app adds to every frame after the engine's services, in the order added. Work added
// while the work runs runs in the same frame.
class FrameWork {
 public:
  void add(std::function<void()> work) { work_.push_back(std::move(work)); }
  void run();

 private:
  // A deque: adding keeps the work that is running where it is.
  std::deque<std::function<void()>> work_;
};

// One frame; its order is written at the definition.
void frame(FrameHost& host, FrameWork& work);

}  // namespace engine
