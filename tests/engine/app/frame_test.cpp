// The engine's frame: the order of its steps, the same for the window and the harness.
#include "engine/app/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/harness.h"
#include "engine/runtime/runtime.h"
#include "engine/system/alerts.h"

using namespace engine;

namespace {

struct RecordingHost : FrameHost {
  std::vector<std::string>* steps;
  explicit RecordingHost(std::vector<std::string>* s) : steps(s) {}
  void pollInput() override { steps->push_back("input"); }
  void draw() override { steps->push_back("draw"); }
};

TEST(Frame, StepsRunInTheirFixedOrder) {
  resetRuntime();
  setAlerts(std::make_shared<LoggedAlerts>());
  std::vector<std::string> steps;
  // Asked for before the frame: the timer is due in it, the alert's answer comes with the
  // services.
  runtime().timers().performWithDelay(1, [&](const TimerEvent&) { steps.push_back("timer"); });
  runtime().frameListeners().add([&](const FrameEvent&) { steps.push_back("enter-frame"); });
  alerts().show("t", "m", {"OK"}, [&](int) { steps.push_back("alert answer"); });
  FrameWork work;
  work.add([&] {
    steps.push_back("work");
    // Added while the work runs: it runs in this frame too.
    if (steps.size() < 8) work.add([&] { steps.push_back("added work"); });
  });
  RecordingHost host(&steps);

  frame(host, work);
  EXPECT_EQ(steps, (std::vector<std::string>{"input", "timer", "enter-frame", "alert answer",
                                             "work", "added work", "draw"}));
  steps.clear();
  frame(host, work);
  EXPECT_EQ(steps, (std::vector<std::string>{"input", "enter-frame", "work", "added work",
                                             "added work", "draw"}))
      << "the timer fired once, the alert was answered once; added work stays";
  setAlerts(nullptr);
  resetRuntime();
}

TEST(Frame, TheHarnessRunsItsAddedWorkOncePerFrame) {
  resetRuntime();
  Harness hs(90, 160);
  int runs = 0;
  double lastAt = -1;
  hs.frameWork().add([&] {
    ++runs;
    lastAt = runtime().clock().nowMs();
  });
  hs.wait(100);  // three frames on the virtual clock
  EXPECT_EQ(runs, 3);
  EXPECT_NEAR(lastAt, 100, 0.01) << "after the clock's step";
  hs.tap(45, 80);  // a tap is two frames
  EXPECT_EQ(runs, 5);
  resetRuntime();
}

}  // namespace
