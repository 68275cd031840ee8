// Shared set-up of the parental gate and parents area tests: the menu tests' headless device
// and stores, a stand-in screen below that counts the taps reaching it, and a launcher that
// records what the app would open instead of starting a browser or a mail program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../menus/support.h"
#include "app/globals.h"
#include "engine/display/shapes.h"
#include "engine/system/device.h"
#include "engine/system/launcher.h"

namespace parentstest {

using Below = menutest::Below;

class ParentsTest : public menutest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    savedDevice = engine::device();
    savedStore = fabula::gStore;
    fabula::gStore = "google";
    engine::setUrlLauncher([this](const std::string& address) {
      opened.push_back(address);
      return true;
    });
    scenes().registerScene<Below>("below");
    scenes().gotoScene("below");
    harness->frame();
  }
  void TearDown() override {
    scenes().removeAll();
    engine::setUrlLauncher({});
    engine::setDevice(savedDevice);
    fabula::gStore = savedStore;
    MenuTest::TearDown();
  }

  std::string current() { return scenes().getSceneName("current"); }
  std::string overlay() { return scenes().getSceneName("overlay"); }
  bool settled() { return !scenes().isTransitioning() && !scenes().hasPending(); }
  std::shared_ptr<Below> below() {
    return std::dynamic_pointer_cast<Below>(scenes().getScene("below"));
  }
  // A tap where a display object sits now.
  void tapOn(const engine::ObjectPtr& o) {
    ASSERT_TRUE(o);
    const engine::Point p = canvasPoint(o);
    harness->tap(p.x, p.y);
  }

  std::vector<std::string> opened;
  engine::DeviceInfo savedDevice;
  std::string savedStore;
};

}  // namespace parentstest
