// The app loop: a window at 30 frames per second (input, the runtime's frame, network answers,
// drawing only when something changed, sleeping in between), or the headless runner.
// The app registers its scenes and goes to the first one between init() and run().
#pragma once

#include <functional>
#include <memory>

#include "engine/app/displayconfig.h"
#include "engine/app/harness.h"
#include "engine/app/launch.h"

namespace engine {

class Renderer;

class App {
 public:
  explicit App(LaunchOptions options);
  ~App();

  // Opens the window or the headless device and calls the start hooks. False after one
  // console line when that is impossible, or after the usage on stderr when the options were bad.
  bool init();
  // --help and --version print and return 0; headless runs the script; else the window loop.
  int run();
  void requestQuit() { quit_ = true; }
  // One turn of the window loop without the wait for the next frame: input, the runtime's
  // frame, the frame-end hooks, drawing when something changed (tests drive it on the virtual
  // clock).
  void windowFrame();
  bool quitRequested() const { return quit_; }

  const LaunchOptions& options() const { return options_; }
  Renderer* renderer();
  Harness* harness() { return harness_.get(); }

  // Work at the end of every frame, after the runtime's step (network answers).
  static void addFrameEndHook(std::function<void()> fn);
  static void runFrameEndHooks();
  // Called by init() with the options (e.g. to pick the simulated mixer for headless runs).
  static void addStartHook(std::function<void(const LaunchOptions&)> fn);

 private:
  int runWindow();
  void pollEvents();
  void fitToOutput();

  LaunchOptions options_;
  std::unique_ptr<Renderer> window_;
  std::unique_ptr<Harness> harness_;
  bool quit_ = false, mouseDown_ = false;
  int deviceWidth_ = 0, deviceHeight_ = 0;
};

}  // namespace engine
