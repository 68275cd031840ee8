// Picture-book costs. "open": from the request to open a tale scene to its first frame drawn,
// through the loading scene (the fades' frames run on the virtual clock, so this is the work
// alone), the first opening of each scene cold and a second opening warm. "step": the update
// step alone during a page movement and while the text scrolls with the narration. "memory":
// peak resident memory while the whole tale is read twice in "autoplay", drawn now and then.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/scenes/bookscene.h"
#include "app/globals.h"
#include "app/startup.h"
#include "app/util/analytics.h"
#include "app/util/xmlparser.h"
#include "appsession.h"
#include "engine/engine.h"
#include "engine/system/memory.h"

using Clock_ = std::chrono::steady_clock;

namespace {

double ms(Clock_::time_point a, Clock_::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}
long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct Session : bench::AppSession {
  Session(int w, int h) : AppSession(w, h, "bench-tale-docs") {}
  bool start(const std::string& mode) {
    if (!fabula::startup(fabula::StartupOptions{.seed = 1})) return false;
    until([&] { return current() == "choosepuzzle"; }, 8000);
    fabula::gConfig->setTaleMode(mode);
    return true;
  }
  void draw() { harness->renderer().drawFrame(*engine::runtime().scenes().stage()); }
  static bool settledOn(const std::string& name) {
    auto& s = engine::runtime().scenes();
    return s.getSceneName("current") == name && !s.isTransitioning() && !s.hasPending();
  }
};

// Wall time from asking for the scene to its first frame drawn.
double openScene(Session& s, const std::string& id) {
  const auto t0 = Clock_::now();
  fabula::gBookManager->gotoScene(id);
  s.until([&] { return Session::current() == "loading"; }, 2000);
  s.until([&] { return Session::settledOn("bookscene"); }, 3000);
  s.draw();
  return ms(t0, Clock_::now());
}

int open(int w, int h) {
  Session s(w, h);
  if (!s.start("readbymyself")) return 2;
  std::vector<double> cold, warm;
  const auto& scenes = fabula::gBookManager->pScenes;
  for (const auto& e : scenes) cold.push_back(openScene(s, e.id));
  for (const auto& e : scenes) warm.push_back(openScene(s, e.id));
  std::printf("opening a tale scene through the loading scene at %dx%d (%zu scenes):\n", w, h,
              scenes.size());
  std::printf("  cold median %.1f ms, worst %.1f ms (target <= 60 ms)\n", percentile(cold, 0.5),
              percentile(cold, 1));
  std::printf("  warm median %.1f ms, worst %.1f ms (target <= 30 ms)\n", percentile(warm, 0.5),
              percentile(warm, 1));
  return 0;
}

// Update steps (no drawing) over `frames` frames while `setUp` has started something.
std::vector<double> steps(Session& s, int frames) {
  std::vector<double> t;
  for (int i = 0; i < frames; ++i) {
    const auto a = Clock_::now();
    s.harness->frame();
    t.push_back(ms(a, Clock_::now()));
  }
  return t;
}

int step(int frames) {
  Session s(750, 1334);
  if (!s.start("readit")) return 2;
  // The first scene with a second page one screen to the right, so a page movement can run.
  auto scene = fabula::gBookManager->pScenes.front().XML;
  auto pages = scene->first("pages");
  auto extra = std::make_shared<fabula::XmlNode>("page");
  extra->addProperty("id", "page2");
  extra->addProperty("bound1", "960");
  extra->addProperty("bound2", "1920");
  pages->addChild(extra);
  fabula::gBookManager->gotoScene(scene->attr("@id").value_or(""));
  s.until([&] { return Session::settledOn("bookscene"); }, 3000);
  for (int i = 0; i < 30; ++i) s.harness->frame();
  auto view = std::dynamic_pointer_cast<fabula::BookScene>(
      engine::runtime().scenes().getScene("bookscene"));
  if (!view) return 2;
  // Scrolling text: the narration runs in "readit".
  const auto scrolling = steps(s, frames);
  // Page movements back and forth, each about 1.4 s.
  std::vector<double> moving;
  for (int round = 0; round < 6; ++round) {
    view->changePage(round % 2 ? -1400 : 1400, false);
    while (view->acceleration() != 0) {
      const auto a = Clock_::now();
      s.harness->frame();
      moving.push_back(ms(a, Clock_::now()));
    }
  }
  std::printf("update step, tale scene 1 at 750x1334 (target <= 0.5 ms median):\n");
  std::printf("  while the text scrolls: median %.3f ms, p99 %.3f ms over %zu frames\n",
              percentile(scrolling, 0.5), percentile(scrolling, 0.99), scrolling.size());
  std::printf("  during a page movement: median %.3f ms, p99 %.3f ms over %zu frames\n",
              percentile(moving, 0.5), percentile(moving, 0.99), moving.size());
  return 0;
}

int memory(int passes) {
  const long before = peakKb();
  Session s(750, 1334);
  if (!s.start("autoplay")) return 2;
  long afterFirst = 0;
  for (int pass = 1; pass <= passes; ++pass) {
    fabula::gBookManager->startReading();
    int frame = 0;
    s.until(
        [&] {
          if (++frame % 15 == 0) s.draw();
          return engine::runtime().scenes().getSceneName("overlay") == "finishtalepopup";
        },
        20 * 60000);
    s.until([&] { return false; }, 2000);
    s.draw();
    if (pass == 1) afterFirst = peakKb();
    if (passes > 2) std::printf("  after pass %d: %.1f MB\n", pass, peakKb() / 1024.0);
    engine::runtime().scenes().hideOverlay();
    s.until([&] { return engine::runtime().scenes().getSceneName("overlay").empty(); }, 2000);
  }
  const long peak = peakKb();
  std::printf(
      "peak memory reading the whole tale in autoplay at 750x1334 (drawn every 15th "
      "frame): first pass %.1f MB, after the last %.1f MB, growth %.1f MB (before the app "
      "%.1f MB) (targets <= 120 MB, growth <= 5 MB)\n",
      afterFirst / 1024.0, peak / 1024.0, (peak - afterFirst) / 1024.0, before / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  engine::configureAllocator();  // as the app does first
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "open")
    return open(argc > 3 ? std::atoi(argv[2]) : 750, argc > 3 ? std::atoi(argv[3]) : 1334);
  if (mode == "step") return step(argc > 2 ? std::atoi(argv[2]) : 300);
  if (mode == "memory") return memory(argc > 2 ? std::atoi(argv[2]) : 2);
  std::fprintf(stderr, "usage: bench_tale open [W H] | step [frames] | memory [passes]\n");
  return 2;
}
