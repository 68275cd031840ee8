// Shared set-up of the photo popup tests: a headless device on the virtual clock, the real
// resources, documents and temporary folders of the test's own, the app's globals, the
// choice screen with its photo button, alerts and usage events recorded, and the photos
// service set to stand-in programs (no camera unless a test adds one).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/booksystem/config.h"
#include "app/core/userdata/puzzlesdata.h"
#include "app/globals.h"
#include "app/scenes/camerapopup.h"
#include "app/scenes/menuscenes.h"
#include "app/util/analytics.h"
#include "app/util/localize.h"
#include "engine/app/harness.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "engine/system/alerts.h"
#include "engine/system/photoloader.h"
#include "engine/system/photos.h"
#include "support/appglobals.h"
#include "support/usagesink.h"

namespace phototest {

struct Alert {
  std::string title, message;
  std::vector<std::string> buttons;
  bool operator==(const Alert&) const = default;
};

class RecordingAlerts : public engine::Alerts {
 public:
  void show(const std::string& title, const std::string& message,
            const std::vector<std::string>& buttons, std::function<void(int)>) override {
    shown.push_back({title, message, buttons});
  }
  std::vector<Alert> shown;
};

using testsupport::RecordingSink;

// Where "play" leads; these tests stop at the level popup.
class StandIn : public engine::Scene {};

class PhotoPopupTest : public ::testing::Test, protected testsupport::AppGlobals {
 protected:
  void SetUp() override {
    beginGlobals();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::string(FABULA_TEST_OUT) + "/" + info->name();
    std::filesystem::remove_all(dir);
    engine::folders().setDocumentsDir(dir + "/documents");
    engine::folders().setTemporaryDir(dir + "/tmp");
    std::filesystem::create_directories(dir + "/dev");
    startDevice(750, 1334);
    loadAppSounds({"mainmusic", "tap", "snap"}, 400, 400);
    openStores();
    sink = std::make_shared<RecordingSink>();
    fabula::Analytics::setSink(sink);
    alerts = std::make_shared<RecordingAlerts>();
    engine::setAlerts(alerts);
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
    fabula::registerMenuScenes();
    engine::runtime().scenes().registerScene<StandIn>("puzzlecreator");

    auto& photos = engine::photos();
    photos.setDeviceFolder(dir + "/dev");
    photos.setChooserCommand({});
    photos.setCameraCommand({});
    photos.setAcceptsDrops(true);
  }
  void TearDown() override {
    auto& photos = engine::photos();
    photos.cancel();
    waitForPhotos();
    photos.clearDropTarget();
    engine::setLogSink({});
    endRuntime();
    engine::setAlerts(std::make_shared<engine::LoggedAlerts>());
    fabula::Analytics::setSink(nullptr);
    endGlobals();
  }

  engine::SceneManager& scenes() { return engine::runtime().scenes(); }
  std::string overlay() { return scenes().getSceneName("overlay"); }
  std::shared_ptr<fabula::CameraPopup> popup() {
    return std::dynamic_pointer_cast<fabula::CameraPopup>(scenes().getScene("camerapopup"));
  }

  // The choice screen, then its photo button; returns once the panel has dropped in.
  void openPopup() {
    scenes().gotoScene("choosepuzzle");
    harness->wait(500);
    ASSERT_TRUE(tap("custompuzzlebutton", scenes().getScene("choosepuzzle")));
    harness->wait(1400);
    ASSERT_EQ(overlay(), "camerapopup");
  }
  // Taps the control of that id on the popup (or on the given screen).
  bool tap(const std::string& id, engine::ScenePtr on = nullptr) {
    auto screen = on ? on : std::static_pointer_cast<engine::Scene>(popup());
    if (!screen) return false;
    engine::ObjectPtr found;
    std::function<void(const engine::ObjectPtr&)> walk = [&](const engine::ObjectPtr& o) {
      if (o->name == id && o->isVisible()) found = o;
      if (auto g = std::dynamic_pointer_cast<engine::Group>(o))
        for (const auto& c : g->children()) walk(c);
    };
    walk(screen->view);
    if (!found) return false;
    const engine::Rect b = found->contentBounds();
    const engine::Point zero = engine::displayConfig().canvasToContent(0, 0);
    harness->tap((b.xMin + b.xMax) / 2 - zero.x, (b.yMin + b.yMax) / 2 - zero.y);
    return true;
  }
  // Frames (and real time for the worker) until the photos service has answered.
  void waitForPhotos() {
    for (int i = 0; i < 4000 && engine::photos().isBusy(); ++i) {
      harness->frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    harness->wait(300);
  }
  std::string photoFile() const { return dir + "/tmp/custom.jpg"; }
  // A real photo file of w x h pixels.
  std::string writePhoto(const std::string& name, int w, int h) {
    engine::RgbImage img = engine::RgbImage::blank(w, h);
    for (size_t i = 0; i < img.pixels.size(); i += 3) img.pixels[i] = 200;
    const std::string path = dir + "/" + name;
    std::string error;
    EXPECT_TRUE(engine::savePhoto(img, path, &error)) << error;
    return path;
  }

  std::shared_ptr<RecordingSink> sink;
  std::shared_ptr<RecordingAlerts> alerts;
  std::vector<std::string> lines;
  std::string dir;
};

}  // namespace phototest
