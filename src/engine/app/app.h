// The app loop: a window at 30 frames per second (the engine's frame, drawing only when
// something changed, sleeping in between), or the headless runner. The app registers its
// scenes and goes to the first one between init() and run().
#pragma once

#include <functional>
#include <memory>

#include "engine/app/frame.h"
#include "engine/app/harness.h"
#include "engine/app/identity.h"
#include "engine/app/launch.h"
#include "engine/runtime/displayconfig.h"

namespace engine {

class Renderer;

class App : private FrameHost {
 public:
  App(LaunchOptions options, AppIdentity identity);
  ~App();

  // Opens the window or the headless device. False after one console line when that is
  // impossible, or after the usage on stderr when the options were bad.
  bool init();
  // --help and --version print and return 0; headless runs the script; else the window loop.
  int run();
  void requestQuit() { quit_ = true; }
  // One turn of the window loop without the wait for the next frame: the engine's frame with
  // the window's input and drawing (tests drive it on the virtual clock).
  void windowFrame();
  bool quitRequested() const { return quit_; }

  const LaunchOptions& options() const { return options_; }
  const AppIdentity& identity() const { return identity_; }
  Renderer* renderer();
  Harness* harness() { return harness_.get(); }
  // Per-frame work the app adds, run after the services (the harness's when headless).
  FrameWork& frameWork() { return harness_ ? harness_->frameWork() : work_; }

 private:
  int runWindow();
  // The window's parts of the frame.
  void pollInput() override;
  void draw() override;
  void pollEvents();
  void fitToOutput();

  LaunchOptions options_;
  AppIdentity identity_;
  FrameWork work_;
  std::unique_ptr<Renderer> window_;
  std::unique_ptr<Harness> harness_;
  bool quit_ = false, mouseDown_ = false;
  int deviceWidth_ = 0, deviceHeight_ = 0;
};

}  // namespace engine
