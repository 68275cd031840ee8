// Shared set-up of the menu tests: a headless device on the virtual clock, the real resource
// folder, a documents folder of the test's own, the settings and progress stores, the app-wide
// sounds on the simulated mixer, usage events and console lines captured.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/booksystem/config.h"
#include "app/core/userdata/puzzlesdata.h"
#include "app/globals.h"
#include "app/scenes/menuscenes.h"
#include "app/util/analytics.h"
#include "app/util/localize.h"
#include "engine/app/harness.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "support/appglobals.h"

namespace menutest {

struct LoggedEvent {
  std::string name;
  fabula::EventParams params;
  bool hasParams = false;
};

class RecordingSink : public fabula::UsageEventSink {
 public:
  void start(const std::string&) override {}
  void logEvent(std::string_view name, const fabula::EventParams* params) override {
    events.push_back(
        {std::string(name), params ? *params : fabula::EventParams{}, params != nullptr});
  }
  int count(const std::string& name) const {
    return static_cast<int>(
        std::count_if(events.begin(), events.end(), [&](auto& e) { return e.name == name; }));
  }
  const LoggedEvent* last(const std::string& name) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }
  std::vector<LoggedEvent> events;
};

inline const std::string kSounds[] = {"mainmusic", "finishpuzzlemusic", "tap", "snap", "sparkle",
                                      "crowd",     "quillabee"};

// The screen below a popup; counts the taps that reach it.
class Below : public engine::Scene {
 public:
  void create(const engine::SceneParams&) override {
    auto all = engine::Rectangle::create(4000, 4000);
    all->setTapHandler([this](const engine::TouchEvent&) {
      ++taps;
      return true;
    });
    view->insert(all);
  }
  int taps = 0;
};

class MenuTest : public ::testing::Test, protected testsupport::AppGlobals {
 protected:
  // A device of these pixels; the stores start empty in a fresh documents folder.
  void start(int pixelWidth, int pixelHeight) {
    beginGlobals();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    documents = std::string(FABULA_TEST_OUT) + "/documents/" + name;
    std::filesystem::remove_all(documents);
    engine::folders().setDocumentsDir(documents);
    startDevice(pixelWidth, pixelHeight);
    loadAppSounds({std::begin(kSounds), std::end(kSounds)}, 400, 60000);
    mixer->clearCalls();
    openStores();
    sink = std::make_shared<RecordingSink>();
    fabula::Analytics::setSink(sink);
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
    fabula::registerMenuScenes();
  }
  void SetUp() override { start(750, 1334); }
  void TearDown() override {
    engine::setLogSink({});
    endRuntime();
    fabula::Analytics::setSink(nullptr);
    endGlobals();
  }

  double now() const { return engine::runtime().clock().nowMs(); }
  engine::SceneManager& scenes() { return engine::runtime().scenes(); }
  // Runs frames until the condition holds or ms have passed; true when it held.
  template <class F>
  bool runUntil(F done, double ms = 5000) {
    const double until = now() + ms;
    while (!done() && now() < until) harness->frame();
    return done();
  }
  // Times (virtual ms) at which the named sound started playing.
  std::vector<double> playTimes(const std::string& sound) const {
    std::vector<double> out;
    for (const auto& c : mixer->calls()) {
      if (c.find(" play ") == std::string::npos) continue;
      if (c.find(" " + sound + " ") == std::string::npos) continue;
      out.push_back(std::stod(c));
    }
    return out;
  }
  int plays(const std::string& sound) const { return static_cast<int>(playTimes(sound).size()); }
  bool logged(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // Canvas position of a display object's anchor point.
  engine::Point canvasPoint(const engine::ObjectPtr& o) const {
    const engine::Point c = o->parent()->localToContent(o->x(), o->y());
    const engine::Point zero = engine::displayConfig().canvasToContent(0, 0);
    return {c.x - zero.x, c.y - zero.y};
  }

  std::shared_ptr<RecordingSink> sink;
  std::vector<std::string> lines;
  std::string documents;
};

}  // namespace menutest
