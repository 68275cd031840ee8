// The real app on a headless device for the benchmarks: the shipped assets, a fresh documents
// folder of the benchmark's own, the simulated mixer, a quiet console and usage events dropped.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/startup.h"
#include "app/util/analytics.h"
#include "engine/engine.h"

namespace bench {

class NullSink : public fabula::UsageEventSink {
 public:
  void start(const std::string&) override {}
  void logEvent(std::string_view, const fabula::EventParams*) override {}
};

// The shipped assets, a fresh documents folder of the benchmark's own, a quiet console and
// usage events dropped.
inline void useBenchFolders(const std::string& documentsName) {
  engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
  const std::string docs = std::string(FABULA_BENCH_OUT) + "/" + documentsName;
  std::error_code ignored;
  std::filesystem::remove_all(docs, ignored);
  engine::folders().setDocumentsDir(docs);
  engine::folders().setTemporaryDir(docs + "/tmp");
  engine::setLogSink([](std::string_view) {});
  fabula::Analytics::setSink(std::make_shared<NullSink>());
}

// Waiting, touching and finding things in canvas units, for a session whose frame() runs one
// frame of the app (and draws it when the session says so).
template <class Session>
struct Driving {
  void wait(double t) {
    for (double end = engine::runtime().clock().nowMs() + t;
         engine::runtime().clock().nowMs() < end;)
      self().frame();
  }
  // Frame by frame through frame(), so the session's frames are drawn when asked.
  template <class F>
  bool until(F f, double t) {
    for (double end = engine::runtime().clock().nowMs() + t;
         !f() && engine::runtime().clock().nowMs() < end;)
      self().frame();
    return f();
  }
  void touch(engine::TouchPhase p, engine::Point canvas) {
    const engine::Point c = engine::displayConfig().canvasToContent(canvas.x, canvas.y);
    engine::input().touch(p, c.x, c.y, 0);
    self().frame();
  }
  void tap(engine::Point p) {
    touch(engine::TouchPhase::Began, p);
    touch(engine::TouchPhase::Ended, p);
  }
  static engine::Point canvasOf(const engine::ObjectPtr& o) {
    const engine::Point c = o->parent()->localToContent(o->x(), o->y()),
                        z = engine::displayConfig().canvasToContent(0, 0);
    return {c.x - z.x, c.y - z.y};
  }

 private:
  Session& self() { return static_cast<Session&>(*this); }
};

struct AppSession {
  std::unique_ptr<engine::Harness> harness;

  AppSession(int w, int h, const std::string& documentsName) {
    useBenchFolders(documentsName);
    harness = std::make_unique<engine::Harness>(w, h, 1);
    engine::setMixer(
        std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); }));
  }
  ~AppSession() {
    fabula::shutdown();
    harness.reset();
    engine::setMixer(nullptr);
    engine::setLogSink({});
  }
  AppSession(const AppSession&) = delete;
  AppSession& operator=(const AppSession&) = delete;

  template <class F>
  bool until(F f, double t) {
    for (double end = engine::runtime().clock().nowMs() + t;
         !f() && engine::runtime().clock().nowMs() < end;)
      harness->frame();
    return f();
  }
  static std::string current() { return engine::runtime().scenes().getSceneName("current"); }
  static std::string overlay() { return engine::runtime().scenes().getSceneName("overlay"); }
};

}  // namespace bench
