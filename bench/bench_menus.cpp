// Menu and whole-app costs. "choice N": building the puzzle choice screen from its description
// (first build with cold textures, then warm builds), beside loading the same pictures bare.
// "coldstart": from the start of the process to the first drawn frame of the splash, through
// the real start-up. "memory": peak resident memory over a scripted session drawn frame by frame:
// launch, splash, choice screen, level popup, a 35-piece puzzle solved, the finish popup, home.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/booksystem/config.h"
#include "app/core/userdata/puzzlesdata.h"
#include "app/globals.h"
#include "app/scenes/chooselevelpopup.h"
#include "app/scenes/choosepuzzle.h"
#include "app/scenes/puzzle.h"
#include "app/startup.h"
#include "app/util/analytics.h"
#include "app/util/localize.h"
#include "appsession.h"
#include "engine/engine.h"
#include "engine/system/memory.h"

using Clock_ = std::chrono::steady_clock;

namespace {

const Clock_::time_point kProcessStart = Clock_::now();  // as early as static init allows

double ms(Clock_::time_point a, Clock_::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Takes its own copy, so sorting leaves the caller's order alone. An even count gives the upper of
// the two middle values: 50 times yield index 25, the 26th smallest. The vector must hold at least
// one value.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Milliseconds since the kernel started this process (clock ticks, so about 10 ms steps).
double msSinceExec() {
  std::ifstream stat("/proc/self/stat"), up("/proc/uptime");
  std::string s((std::istreambuf_iterator<char>(stat)), {});
  // The process name in the second field stands in parentheses and may itself contain spaces or
  // parentheses, so counting fields is only reliable after the last closing one.
  const size_t close = s.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(s.substr(close + 2));
  std::string field;
  // Skipping the parenthesis and the space after it makes the first word read field 3. The loop
  // body is empty because the reading happens in the condition; it leaves field 22, the start time
  // in clock ticks since boot.
  for (int i = 3; i <= 22 && rest >> field; ++i) {
  }
  double uptime = 0;
  up >> uptime;
  // Both values count from boot. With 100 ticks a second, a start at tick 250000 is 2500 s; an
  // uptime of 2500.03 s then gives 30 ms.
  return (uptime - std::stod(field) / sysconf(_SC_CLK_TCK)) * 1000;
}

struct Session : bench::AppSession, bench::Driving<Session> {
  using bench::Driving<Session>::until;  // frame by frame through frame(), drawn when asked
  // Set for the memory run only. The timing modes leave it off, and coldstart draws its one
  // measured frame itself.
  bool draw = false;

  explicit Session(int w, int h, bool drawFrames)
      : AppSession(w, h, "bench-menus-docs"), draw(drawFrames) {}
  void frame() {
    harness->frame();
    if (draw) harness->renderer().drawFrame(*engine::runtime().scenes().stage());
  }
};

// The description file alone, to tell the layer's share of the build from the grid's.
class LayerOnly : public fabula::ScreenBase {
 public:
  void create(const engine::SceneParams&) override {
    buildFromFile("resource/choosepuzzle/choosepuzzle.xml", "resource/choosepuzzle/");
  }
};

// Builds the screen runs + 1 times and keeps the first time apart as the cold one, so the warm
// median covers exactly the requested number of builds.
int choice(int runs) {
  Session s(750, 1334, false);
  fabula::registerScenes();
  fabula::gConfig = std::make_shared<fabula::Config>("en");
  fabula::gConfig->init();
  fabula::_ = std::make_shared<fabula::Localize>("en");
  fabula::_->init();
  fabula::gPuzzlesData = std::make_shared<fabula::PuzzlesData>();
  std::vector<double> times;
  double cold = 0;
  for (int i = 0; i <= runs; ++i) {
    auto screen = std::make_shared<fabula::ChoosePuzzle>();
    // The screen is built here without the scene manager, so it gets its view by hand before
    // create(), and outside the timed span.
    screen->view = engine::Group::create();
    const auto t0 = Clock_::now();
    screen->create({});
    const double t = ms(t0, Clock_::now());
    if (i == 0)
      cold = t;
    else
      times.push_back(t);
    screen->destroy();
    screen->view->removeSelf();
  }
  std::vector<double> layer;
  for (int i = 0; i < runs; ++i) {
    auto only = std::make_shared<LayerOnly>();
    only->view = engine::Group::create();
    const auto t0 = Clock_::now();
    only->create({});
    layer.push_back(ms(t0, Clock_::now()));
    only->destroy();
  }
  // The same pictures loaded bare: what any screen showing them pays.
  const std::string tale = "library/" + fabula::gConfig->pTaleId + "/";
  std::vector<double> bare;
  for (int i = 0; i < runs; ++i) {
    auto g = engine::Group::create();
    const auto t0 = Clock_::now();
    // Fifteen thumbnails with three pictures each make the 45 loads named in the printed line.
    for (int n = 1; n <= 15; ++n) {
      g->insert(
          engine::Image::create(tale + "thumbnails/page" + std::to_string(n) + ".png", 181, 257));
      g->insert(engine::Image::create("resource/choosepuzzle/puzzlelayout.png", 181, 257));
      g->insert(engine::Image::create("resource/choosepuzzle/puzzleframe.png", 214, 291));
    }
    bare.push_back(ms(t0, Clock_::now()));
  }
  const double warm = median(times), base = median(bare);
  std::printf("choice screen build: cold %.2f ms, warm median %.2f ms over %d (target <= 30 ms)\n",
              cold, warm, runs);
  std::printf("  of which the description's layer alone: median %.2f ms\n", median(layer));
  std::printf(
      "  bare image loads of its 45 thumbnail pictures: median %.3f ms; build / bare = %.1f\n",
      base, base > 0 ? warm / base : 0.0);
  // The exit status is judged on the cold build, not on the warm median.
  return cold <= 30 ? 0 : 1;
}

int coldstart() {
  // Read before anything else, so that the session's set-up does not count as time before main.
  const double execToMain = msSinceExec();
  const auto mainAt = Clock_::now();
  Session s(750, 1334, false);
  if (!fabula::startup(fabula::StartupOptions{.seed = 1})) return 2;
  const auto started = Clock_::now();
  // Frames until the splash is on screen, then draw that frame.
  while (s.current() != "splashscreen") s.harness->frame();
  // The loop stops as soon as the splash is the current scene; one more frame runs before the
  // drawing, and the clock stops only after it.
  s.harness->frame();
  s.harness->renderer().drawFrame(*engine::runtime().scenes().stage());
  const auto drawn = Clock_::now();
  std::printf(
      "cold start to the first splash frame: %.1f ms from main (%.1f start-up, %.1f first frame); "
      "%.0f ms from exec (+-10 ms) (target <= 150 ms)\n",
      ms(mainAt, drawn), ms(mainAt, started), ms(started, drawn),
      execToMain + ms(kProcessStart, drawn));
  // Where the start-up's time goes (measured again after the run, caches warm except the sounds).
  engine::SimulatedMixer probe([] { return 0.0; });
  const auto s0 = Clock_::now();
  std::vector<engine::SoundHandle> sounds;
  for (const char* k :
       {"mainmusic", "finishpuzzlemusic", "tap", "snap", "sparkle", "crowd", "quillabee"})
    sounds.push_back(probe.loadSound(engine::folders().path(
        engine::Folder::Resource, std::string("resource/sound/") + k + ".mp3")));
  const auto s1 = Clock_::now();
  // Takes the last sound loaded, so the splash's jingle has to stay at the end of the list above.
  // It is asked for before the others to time its decoding alone.
  const double jingle = probe.getDuration(sounds.back());  // the splash's, needed first
  const auto s2 = Clock_::now();
  for (const auto& snd : sounds) probe.getDuration(snd);
  std::printf(
      "  of the start-up: loading the seven app-wide sounds returns after %.1f ms; the splash's "
      "jingle (%.0f ms long) is decoded %.1f ms after, all seven %.1f ms after (in the "
      "background)\n",
      ms(s0, s1), jingle, ms(s1, s2), ms(s1, Clock_::now()));
  return 0;
}

// The kernel's figure is a high-water mark in kilobytes that never falls, so one reading at the
// end covers the whole session.
long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

int memory() {
  const long before = peakKb();
  Session s(750, 1334, true);
  if (!fabula::startup(fabula::StartupOptions{.seed = 1})) return 2;
  s.until([&] { return s.current() == "choosepuzzle"; }, 6000);
  s.wait(500);
  auto screen = std::dynamic_pointer_cast<fabula::ChoosePuzzle>(
      engine::runtime().scenes().getScene("choosepuzzle"));
  s.tap(Session::canvasOf(screen->thumbnails()[2]));
  s.until([&] { return s.overlay() == "chooselevelpopup"; }, 1000);
  s.wait(1300);
  auto popup = std::dynamic_pointer_cast<fabula::ChooseLevelPopup>(
      engine::runtime().scenes().getScene("chooselevelpopup"));
  const engine::Point k =
      Session::canvasOf(popup->sceneLayer()->getItemById("sliderbutton")->item->pDisplayGroup);
  s.touch(engine::TouchPhase::Began, k);
  // Twenty moves of 20 drag the slider button 400 to the right, where the touch then ends.
  for (int i = 1; i <= 20; ++i) s.touch(engine::TouchPhase::Moved, {k.x + 20.f * i, k.y});
  s.touch(engine::TouchPhase::Ended, {k.x + 400, k.y});
  s.tap(Session::canvasOf(popup->sceneLayer()->getItemById("playbutton")->item->pDisplayGroup));
  s.until(
      [&] {
        auto b = std::dynamic_pointer_cast<fabula::PuzzleScene>(
            engine::runtime().scenes().getScene("puzzle"));
        // The board takes touches only once the scene exists, its input is unblocked and the
        // transition is over, so all three are awaited.
        return b && !b->inputBlocked() && !engine::runtime().scenes().isTransitioning();
      },
      8000);
  auto board =
      std::dynamic_pointer_cast<fabula::PuzzleScene>(engine::runtime().scenes().getScene("puzzle"));
  if (!board) return 2;
  const size_t total = board->testPieces().size();
  size_t placed = 0;
  // Each turn either scrolls the tray or tries one piece. The limit of 400 turns ends the run if a
  // piece never settles, and the exit status then reports failure.
  for (int guard = 0; placed < total && guard < 400; ++guard) {
    const fabula::PuzzleScene::PieceView* next = nullptr;
    // The chosen piece is kept as a pointer into this local list, so the list must live until the
    // end of the turn.
    const auto pieces = board->testPieces();
    for (const auto& p : pieces)
      if (p.inTray && p.visibleInTray && !p.placed) next = next ? next : &p;
    // No unplaced piece is in view, so the tray is moved on and searched again.
    if (!next) {
      board->onRightButton();
      s.wait(400);
      continue;
    }
    engine::Point f = next->position;
    s.touch(engine::TouchPhase::Began, f);
    // Lifts the piece by 18 in three moves. The point f is changed along the way, so it still
    // holds the finger's position afterwards.
    for (int i = 0; i < 3; ++i) s.touch(engine::TouchPhase::Moved, {f.x, f.y -= 6});
    // The list was taken before the touch, so the piece's present position is looked up afresh by
    // its id.
    engine::Point at{};
    for (const auto& p : board->testPieces())
      if (p.pId == next->pId) at = p.position;
    // The finger moves by the distance the piece still has to go, which keeps their offset. With
    // the finger at (100, 982), the piece at (110, 950) and its home at (300, 400), the target is
    // (290, 432).
    const engine::Point target{f.x + next->home.x - at.x, f.y + next->home.y - at.y};
    for (int i = 1; i <= 8; ++i)
      s.touch(engine::TouchPhase::Moved,
              {f.x + (target.x - f.x) * i / 8, f.y + (target.y - f.y) * i / 8});
    s.touch(engine::TouchPhase::Ended, target);
    s.wait(400);
    // Counted anew from the board instead of adding one, so a drop that did not take is not
    // counted and the piece is tried again.
    placed = 0;
    for (const auto& p : board->testPieces()) placed += p.placed;
  }
  s.until([&] { return s.overlay() == "puzzlefinishedpopup"; }, 3000);
  s.wait(4000);
  engine::runtime().scenes().gotoScene("choosepuzzle",
                                       engine::SceneOptions{.effect = "fade", .time = 200});
  s.wait(1000);
  const long peak = peakKb();
  std::printf(
      "peak memory over the scripted session (%zu of %zu pieces placed, every frame drawn at "
      "750x1334): "
      "%.1f MB (before the app: %.1f MB) (target <= 120 MB)\n",
      placed, total, peak / 1024.0, before / 1024.0);
  // Succeeds only if every piece was placed and the session got back to the choice screen; the
  // memory target itself does not affect the status.
  return placed == total && s.current() == "choosepuzzle" ? 0 : 1;
}

}  // namespace

// A missing or unknown mode prints the usage and returns 2, the same status as a failed start-up.
int main(int argc, char** argv) {
  engine::configureAllocator();  // as the app does first
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "choice") return choice(argc > 2 ? std::atoi(argv[2]) : 50);
  if (mode == "coldstart") return coldstart();
  if (mode == "memory") return memory();
  std::fprintf(stderr, "usage: bench_menus choice [runs] | coldstart | memory\n");
  return 2;
}
