// Memory of whole sessions. "window [W H]": a real window (an X display, e.g. Xvfb; the
// renderer SDL picks, the real mixer), peak resident memory from start-up through the choice
// screen, the level popup, a 35-piece board solved and the finish popup. "headless W H": the
// same session on the headless device. "rounds N [W H]": N rounds of a 4-piece puzzle played
// and left for the choice screen, headless, printing the resident memory after the first and
// the last round and the growth per round. "loop S [W H]": CPU share of the board at level 5 in
// the real window loop, S seconds at rest and S seconds with a piece dragged.
#include <sys/resource.h>

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/appidentity.h"
#include "app/scenes/chooselevelpopup.h"
#include "app/scenes/choosepuzzle.h"
#include "app/scenes/puzzle.h"
#include "app/startup.h"
#include "app/util/analytics.h"
#include "appsession.h"
#include "engine/app/app.h"
#include "engine/app/services.h"
#include "engine/engine.h"
#include "engine/render/renderer.h"
#include "engine/system/memory.h"

namespace {

// kB from /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string name;
  long kb = 0;
  while (f >> name) {
    if (name == std::string(key) + ":" && f >> kb) return kb;
    f.ignore(1 << 12, '\n');
  }
  return -1;
}
double mb(long kb) { return kb / 1024.0; }

// Bytes the program has allocated and not freed (all of glibc's heaps); 0 elsewhere.
size_t heapInUse() {
#if defined(__GLIBC__)
  return mallinfo2().uordblks + mallinfo2().hblkhd;
#else
  return 0;
#endif
}

// One session, whatever runs its frames: the harness or the window loop.
struct Driver : bench::Driving<Driver> {
  std::function<void()> step;
  int drawEvery = 1;  // headless: draw one frame in this many
  std::function<void()> draw;
  long frames = 0;

  void frame() {
    step();
    if (draw && ++frames % drawEvery == 0) draw();
  }
  static std::string current() { return engine::runtime().scenes().getSceneName("current"); }
  static std::string overlay() { return engine::runtime().scenes().getSceneName("overlay"); }

  // From the choice screen: a puzzle at the level the slider reaches in `steps` moves (-20: the
  // first level, 20: the last, 0: as the popup opens), solved, the finish popup, back to the choice
  // screen. False when some step did not happen.
  // From the choice screen to a board ready for play; null when it does not get there.
  std::shared_ptr<fabula::PuzzleScene> openBoard(int thumbnail, int steps) {
    if (!until(
            [&] {
              return current() == "choosepuzzle" && !engine::runtime().scenes().isTransitioning();
            },
            6000))
      return nullptr;
    wait(500);
    auto screen = std::dynamic_pointer_cast<fabula::ChoosePuzzle>(
        engine::runtime().scenes().getScene("choosepuzzle"));
    if (!screen) return nullptr;
    tap(canvasOf(screen->thumbnails()[thumbnail]));
    if (!until([&] { return overlay() == "chooselevelpopup"; }, 1000)) return nullptr;
    wait(1300);
    auto popup = std::dynamic_pointer_cast<fabula::ChooseLevelPopup>(
        engine::runtime().scenes().getScene("chooselevelpopup"));
    if (steps != 0) {
      const engine::Point k =
          canvasOf(popup->sceneLayer()->getItemById("sliderbutton")->item->pDisplayGroup);
      const float dx = steps > 0 ? 20.f : -20.f;
      touch(engine::TouchPhase::Began, k);
      for (int i = 1; i <= std::abs(steps); ++i)
        touch(engine::TouchPhase::Moved, {k.x + dx * i, k.y});
      touch(engine::TouchPhase::Ended, {k.x + dx * std::abs(steps), k.y});
    }
    tap(canvasOf(popup->sceneLayer()->getItemById("playbutton")->item->pDisplayGroup));
    until(
        [&] {
          auto b = std::dynamic_pointer_cast<fabula::PuzzleScene>(
              engine::runtime().scenes().getScene("puzzle"));
          return b && !b->inputBlocked() && !engine::runtime().scenes().isTransitioning();
        },
        8000);
    return std::dynamic_pointer_cast<fabula::PuzzleScene>(
        engine::runtime().scenes().getScene("puzzle"));
  }

  bool playPuzzle(int thumbnail, int steps, double finishWait = 4000) {
    auto board = openBoard(thumbnail, steps);
    if (!board) return false;
    const size_t total = board->testPieces().size();
    size_t placed = 0;
    for (int guard = 0; placed < total && guard < 400; ++guard) {
      const fabula::PuzzleScene::PieceView* next = nullptr;
      const auto pieces = board->testPieces();
      for (const auto& p : pieces)
        if (p.inTray && p.visibleInTray && !p.placed) next = next ? next : &p;
      if (!next) {
        board->onRightButton();
        wait(400);
        continue;
      }
      engine::Point f = next->position;
      touch(engine::TouchPhase::Began, f);
      for (int i = 0; i < 3; ++i) touch(engine::TouchPhase::Moved, {f.x, f.y -= 6});
      engine::Point at{};
      for (const auto& p : board->testPieces())
        if (p.pId == next->pId) at = p.position;
      const engine::Point target{f.x + next->home.x - at.x, f.y + next->home.y - at.y};
      for (int i = 1; i <= 8; ++i)
        touch(engine::TouchPhase::Moved,
              {f.x + (target.x - f.x) * i / 8, f.y + (target.y - f.y) * i / 8});
      touch(engine::TouchPhase::Ended, target);
      wait(400);
      placed = 0;
      for (const auto& p : board->testPieces()) placed += p.placed;
    }
    board.reset();
    if (placed != total || !until([&] { return overlay() == "puzzlefinishedpopup"; }, 3000))
      return false;
    wait(finishWait);
    engine::runtime().scenes().gotoScene("choosepuzzle",
                                         engine::SceneOptions{.effect = "fade", .time = 200});
    wait(1000);
    lastPieces = total;
    return current() == "choosepuzzle";
  }
  size_t lastPieces = 0;
};

int headless(int w, int h) {
  bench::AppSession s(w, h, "bench-memory-headless-docs");
  if (!fabula::startup(fabula::StartupOptions{.seed = 1})) return 2;
  // One frame in three drawn: every picture reaches the renderer as on screen, in a third of the
  // time.
  Driver d{{},
           [&] { s.harness->frame(); },
           3,
           [&] { s.harness->renderer().drawFrame(*engine::runtime().scenes().stage()); }};
  const bool ok = d.playPuzzle(2, 20);
  std::printf(
      "headless %dx%d, one frame in three drawn: peak %.1f MB over start-up, choice, level popup, "
      "%zu-piece board solved, "
      "finish popup (now %.1f MB)\n",
      w, h, mb(statusKb("VmHWM")), d.lastPieces, mb(statusKb("VmRSS")));
  return ok ? 0 : 1;
}

// The app's window for a w × h device with its services started; null (after one line) when
// there is no display.
std::unique_ptr<engine::App> openWindow(int w, int h) {
  engine::LaunchOptions options;
  options.deviceWidth = w, options.deviceHeight = h;
  auto app = std::make_unique<engine::App>(options, fabula::appIdentity());
  if (!app->init()) {
    std::fprintf(stderr, "bench_memory: no window (is there an X display?)\n");
    return nullptr;
  }
  engine::startServices(options);
  return app;
}

int window(int w, int h) {
  bench::useBenchFolders("bench-memory-window-docs");
  int status = 1;
  std::string backend;
  size_t pieces = 0;
  std::vector<double> boardFrames;
  {
    auto opened = openWindow(w, h);
    if (!opened) return 2;
    engine::App& app = *opened;
    backend = app.renderer()->backendName();
    w = app.renderer()->pixelWidth(), h = app.renderer()->pixelHeight();
    // Frames as fast as they can be drawn; the clock moves by one frame each.
    engine::runtime().clock().setMode(engine::Clock::Mode::Virtual);
    if (fabula::startup(fabula::StartupOptions{.seed = 1})) {
      // The board's frames timed whole (input, step, drawing, showing) for the renderer choice.
      Driver d{{},
               [&] {
                 const auto t0 = std::chrono::steady_clock::now();
                 app.windowFrame();
                 if (Driver::current() == "puzzle")
                   boardFrames.push_back(std::chrono::duration<double, std::milli>(
                                             std::chrono::steady_clock::now() - t0)
                                             .count());
               },
               1,
               {}};
      status = d.playPuzzle(2, 20) ? 0 : 1;
      pieces = d.lastPieces;
    }
    fabula::shutdown();
    engine::shutdownServices();
  }
  std::sort(boardFrames.begin(), boardFrames.end());
  const auto at = [&](double q) {
    return boardFrames.empty() ? 0.0 : boardFrames[size_t(q * (boardFrames.size() - 1))];
  };
  std::printf(
      "window of %dx%d pixels (%s renderer): peak %.1f MB over start-up, choice, level popup, "
      "%zu-piece board solved, "
      "finish popup (target <= 120 MB); board frames %.2f / %.2f ms median / p99 over %zu\n",
      w, h, backend.c_str(), mb(statusKb("VmHWM")), pieces, at(0.5), at(0.99), boardFrames.size());
  return status;
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The board at level 5 in the real window loop (30 frames a second, sleeping between them):
// CPU share of one core for `seconds` at rest, then as long with a piece dragged round the board.
int loop(double seconds, int w, int h) {
  bench::useBenchFolders("bench-memory-loop-docs");
  auto opened = openWindow(w, h);
  if (!opened) return 2;
  engine::App& app = *opened;
  engine::runtime().clock().setMode(engine::Clock::Mode::Virtual);
  int status = 1;
  if (fabula::startup(fabula::StartupOptions{.seed = 1})) {
    Driver d{{}, [&] { app.windowFrame(); }, 1, {}};
    if (auto board = d.openBoard(2, 20)) {
      // One run of the loop: a second to settle, `seconds` at rest, half a second into the
      // drag, `seconds` dragging.
      const auto start = std::chrono::steady_clock::now();
      double marks[4] = {-1, -1, -1, -1};
      const double at[4] = {1.0, 1.0 + seconds, 1.5 + seconds, 1.5 + 2 * seconds};
      int phase = 0;
      engine::Point held{};
      app.frameWork().add([&] {
        const double el =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (int i = 0; i < 4; ++i)
          if (marks[i] < 0 && el >= at[i]) marks[i] = cpuSeconds();
        if (marks[3] >= 0) app.requestQuit();
        if (el < at[1]) return;
        // A cycle of 20 frames: pull the first tray piece, swing it over the board, drop it
        // back over the tray.
        const auto content = [](engine::Point c) {
          return engine::displayConfig().canvasToContent(c.x, c.y);
        };
        if (phase == 0) {
          const auto order = board->trayOrder();
          const auto views = board->testPieces();
          if (!order.empty()) held = views[static_cast<size_t>(order.front() - 1)].position;
          const auto p = content(held);
          engine::input().touch(engine::TouchPhase::Began, p.x, p.y, 0);
        } else if (phase < 19) {
          const float a = phase * 0.35f;
          const auto p =
              content(phase == 1 ? engine::Point{held.x, held.y - 10}
                                 : engine::Point{480 + 200 * std::cos(a), 560 + 200 * std::sin(a)});
          engine::input().touch(engine::TouchPhase::Moved, p.x, p.y, 0);
        } else {
          const auto p = content({480, 1203});
          engine::input().touch(engine::TouchPhase::Moved, p.x, p.y, 0);
          engine::input().touch(engine::TouchPhase::Ended, p.x, p.y, 0);
        }
        phase = (phase + 1) % 20;
      });
      app.run();
      const double share[2] = {100.0 * (marks[1] - marks[0]) / seconds,
                               100.0 * (marks[3] - marks[2]) / seconds};
      std::printf(
          "board at level 5 in the real loop, %dx%d window (%s renderer), %.0f s each: at rest "
          "CPU %.2f %% of one core (target <= 2), a piece dragged %.2f %% (target <= 25)\n",
          app.renderer()->pixelWidth(), app.renderer()->pixelHeight(),
          app.renderer()->backendName().c_str(), seconds, share[0], share[1]);
      status = 0;
    }
  }
  fabula::shutdown();
  engine::shutdownServices();
  return status;
}

int rounds(int n, int w, int h) {
  bench::AppSession s(w, h, "bench-memory-rounds-docs");
  if (!fabula::startup(fabula::StartupOptions{.seed = 1})) return 2;
  // The harness's event log and the simulated mixer's call log grow by design (tests read
  // them); they are not the app's, so they are left out of the growth.
  engine::input().setObserver(nullptr);
  auto* sim = dynamic_cast<engine::SimulatedMixer*>(&engine::mixer());
  // Every 10th frame drawn: the pictures go to the renderer as on screen, at a tenth of the time.
  Driver d{{},
           [&] { s.harness->frame(); },
           10,
           [&] { s.harness->renderer().drawFrame(*engine::runtime().scenes().stage()); }};
  long first = 0, last = 0, afterFew = 0;
  size_t heapFirst = 0, heapLast = 0, heapAfterFew = 0;
  const int settle = std::min(5, n - 1);
  for (int i = 0; i < n; ++i) {
    if (!d.playPuzzle(i % 6, -20, 1500)) {  // the thumbnails on screen without scrolling
      std::fprintf(stderr, "bench_memory: round %d did not finish\n", i + 1);
      return 1;
    }
    if (sim) sim->clearCalls();
    engine::releaseFreeMemory();
    last = statusKb("VmRSS");
    heapLast = heapInUse();
    if (i == 0) first = last, heapFirst = heapLast;
    if (i == settle) afterFew = last, heapAfterFew = heapLast;
  }
  std::printf(
      "%d rounds of a %zu-piece puzzle, headless %dx%d: resident after round 1 %.1f MB, after "
      "round %d %.1f MB, "
      "after round %d %.1f MB; growth %.1f KB a round from round %d on (peak %.1f MB)\n",
      n, d.lastPieces, w, h, mb(first), settle + 1, mb(afterFew), n, mb(last),
      n - 1 > settle ? double(last - afterFew) / (n - 1 - settle) : 0.0, settle + 1,
      mb(statusKb("VmHWM")));
  // What the program holds, apart from how the allocator keeps it.
  std::printf(
      "  heap in use: after round 1 %.2f MB, after round %d %.2f MB, after round %d %.2f MB; "
      "growth %.1f KB a round\n",
      heapFirst / 1048576.0, settle + 1, heapAfterFew / 1048576.0, n, heapLast / 1048576.0,
      n - 1 > settle ? (double(heapLast) - double(heapAfterFew)) / 1024.0 / (n - 1 - settle) : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // "--glibc-defaults" last: the allocator as glibc sets it, to weigh the app's set-up.
  if (argc > 1 && std::string(argv[argc - 1]) == "--glibc-defaults")
    --argc;
  else
    engine::configureAllocator();  // as the app does first
  const std::string mode = argc > 1 ? argv[1] : "";
  auto arg = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
  if (mode == "window") return window(arg(2, 0), arg(3, 0));  // 0: the window the app opens
  if (mode == "headless") return headless(arg(2, 2048), arg(3, 2732));
  if (mode == "rounds") return rounds(std::max(1, arg(2, 100)), arg(3, 750), arg(4, 1334));
  if (mode == "loop") return loop(std::max(1, arg(2, 10)), arg(3, 750), arg(4, 1334));
  std::fprintf(
      stderr,
      "usage: bench_memory window [W H] | headless [W H] | rounds [N [W H]] | loop [S [W H]]  "
      "[--glibc-defaults]\n");
  return 2;
}
