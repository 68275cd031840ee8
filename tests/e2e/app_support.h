// One launch of the real app on a simulated headless device, for the end-to-end tests: the
// real start-up and assets, the simulated mixer, usage events and console lines recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/startup.h"
#include "app/util/analytics.h"
#include "engine/app/harness.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "support/usagesink.h"

namespace e2e {

using testsupport::RecordingSink;

// The folders and display the launches of a test change, as they were before it; put back
// with restore() once the test's App is gone.
struct KeptFolders {
  std::string resources = engine::folders().resourceDir();
  std::string documents = engine::folders().documentsDir();
  std::string temporary = engine::folders().temporaryDir();
  engine::DisplayConfig display = engine::displayConfig();
  void restore() const {
    engine::folders().setResourceDir(resources);
    engine::folders().setDocumentsDir(documents);
    engine::folders().setTemporaryDir(temporary);
    engine::displayConfig() = display;
  }
};

// A fresh output folder named after the running test, holding an empty documents folder.
inline std::string freshTestFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  const std::string out = std::string(FABULA_TEST_OUT) + "/" + name;
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out + "/documents");
  return out;
}

// One launch of the app on a simulated device; the documents folder outlives it.
class App {
 public:
  App(int w, int h, const std::string& documents, const std::string& out,
      const std::string& resources) {
    engine::resetRuntime();
    engine::folders().setResourceDir(resources);
    engine::folders().setDocumentsDir(documents);
    harness = std::make_unique<engine::Harness>(w, h, 1, out);
    engine::setLogSink([this, out](std::string_view l) {
      lines.emplace_back(l);
      std::ofstream(out + "/console.log", std::ios::app) << l << '\n';
    });
    mixer =
        std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); });
    engine::setMixer(mixer);
    sink = std::make_shared<RecordingSink>();
    fabula::Analytics::setSink(sink);
    started = fabula::startup(fabula::StartupOptions{.seed = 7});
  }
  ~App() {
    fabula::shutdown();
    engine::setLogSink({});
    fabula::Analytics::setSink(nullptr);
    harness.reset();
    engine::setMixer(nullptr);
    engine::resetRuntime();
  }

  double now() const { return engine::runtime().clock().nowMs(); }
  engine::SceneManager& scenes() { return engine::runtime().scenes(); }
  template <class F>
  bool runUntil(F done, double ms) {
    const double until = now() + ms;
    while (!done() && now() < until) harness->frame();
    return done();
  }
  std::vector<double> playTimes(const std::string& sound) const {
    std::vector<double> out;
    const std::string file = "/" + sound + ".mp3 ";
    for (const auto& c : mixer->calls())
      if (c.find(" play ") != std::string::npos && c.find(file) != std::string::npos)
        out.push_back(std::stod(c));
    return out;
  }
  int plays(const std::string& sound) const { return static_cast<int>(playTimes(sound).size()); }
  int linesContaining(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
  }
  template <class S>
  std::shared_ptr<S> scene(const std::string& name) {
    return std::dynamic_pointer_cast<S>(scenes().getScene(name));
  }
  static engine::Point canvasPoint(const engine::ObjectPtr& o) {
    const engine::Point c = o->parent()->localToContent(o->x(), o->y());
    const engine::Point zero = engine::displayConfig().canvasToContent(0, 0);
    return {c.x - zero.x, c.y - zero.y};
  }
  void touch(engine::TouchPhase phase, engine::Point canvas) {
    const engine::Point c = engine::displayConfig().canvasToContent(canvas.x, canvas.y);
    engine::input().touch(phase, c.x, c.y, 0);
    harness->frame();
  }
  // The visible object of that name that was added last (item ids name their objects).
  engine::ObjectPtr find(const std::string& name) const {
    engine::ObjectPtr found;
    std::function<void(const engine::ObjectPtr&)> walk = [&](const engine::ObjectPtr& o) {
      if (!o->isVisible()) return;
      if (o->name == name) found = o;
      if (auto g = std::dynamic_pointer_cast<engine::Group>(o))
        for (const auto& c : g->children()) walk(c);
    };
    walk(engine::runtime().scenes().stage());
    return found;
  }
  // The canvas point at the centre of the named object; nothing when there is none.
  std::optional<engine::Point> centreOf(const std::string& name) const {
    auto o = find(name);
    if (!o) return std::nullopt;
    const engine::Rect b = o->contentBounds();
    const engine::Point zero = engine::displayConfig().canvasToContent(0, 0);
    return engine::Point{(b.xMin + b.xMax) / 2 - zero.x, (b.yMin + b.yMax) / 2 - zero.y};
  }
  bool tapNamed(const std::string& name, float dx = 0, float dy = 0) {
    auto c = centreOf(name);
    EXPECT_TRUE(c) << "nothing named " << name << " on screen";
    if (!c) return false;
    harness->tap(c->x + dx, c->y + dy);
    return true;
  }
  void shot(const std::string& name) { EXPECT_FALSE(harness->shot(name).empty()) << name; }

  std::unique_ptr<engine::Harness> harness;
  std::shared_ptr<engine::SimulatedMixer> mixer;
  std::shared_ptr<RecordingSink> sink;
  std::vector<std::string> lines;
  bool started = false;
};

}  // namespace e2e
