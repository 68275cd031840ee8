// The photo puzzle's costs with a 24-megapixel camera JPEG. "popup": from the file dropped on
// the open photo popup to the level popup's first drawn frame (the photo decoded at a reduced
// scale, turned, saved), next to decoding the same file at full size alone. "cut": the piece
// cutter for the saved photo at level 5 (the photo file read, drawn into the frame, 35 pieces
// captured) plus the masks. "memory": peak resident memory of one run of the whole way, from
// launch through the photo popup and the level popup to the board at level 5.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/core/booksystem/config.h"
#include "app/globals.h"
#include "app/scenes/chooselevelpopup.h"
#include "app/scenes/puzzle.h"
#include "app/scenes/puzzlecreator.h"
#include "app/startup.h"
#include "app/util/analytics.h"
#include "app/util/xmlparser.h"
#include "engine/engine.h"
#include "engine/render/imagefile.h"
#include "engine/system/memory.h"
#include "engine/system/photojpeg.h"
#include "engine/system/photoloader.h"

using Clock_ = std::chrono::steady_clock;

namespace {

struct Stats {
  double median, p99;
};
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(std::ceil(v.size() * 0.99)) - 1)]};
}
double ms(Clock_::time_point a, Clock_::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}
long peakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

const std::string kOut = std::string(FABULA_BENCH_OUT) + "/bench-photo";
const std::string kPhoto = kOut + "/camera-24mp.jpg";

// A 6000 x 4000 photo with a camera's amount of detail (soft light and fine grain), made once in
// a child process so that its 72 MB of pixels never count towards this process's memory.
bool makePhoto() {
  if (engine::fileExists(kPhoto)) return true;
  std::system(("mkdir -p '" + kOut + "'").c_str());
  const pid_t pid = fork();
  if (pid == 0) {
    engine::RgbImage img = engine::RgbImage::blank(6000, 4000);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> grain(-14, 14);
    for (int y = 0; y < img.height; ++y) {
      uint8_t* row = img.row(y);
      for (int x = 0; x < img.width; ++x) {
        const double sx = x / 6000.0, sy = y / 4000.0;
        const int base[3] = {int(90 + 120 * sx + 30 * std::sin(sy * 40)),
                             int(70 + 100 * sy + 40 * std::sin(sx * 25 + sy * 9)),
                             int(150 - 80 * sx * sy + 25 * std::cos(sx * 60))};
        for (int c = 0; c < 3; ++c)
          row[x * 3 + c] = uint8_t(std::clamp(base[c] + grain(rng), 0, 255));
      }
    }
    std::string error;
    auto bytes = engine::encodeJpeg(img, 90, &error);
    _exit(bytes && engine::writeFileAtomic(kPhoto, *bytes, &error) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class NullSink : public fabula::UsageEventSink {
 public:
  void start(const std::string&) override {}
  void logEvent(std::string_view, const fabula::EventParams*) override {}
};

// The real app launched on a headless device, every frame drawn.
struct Session {
  std::unique_ptr<engine::Harness> harness;
  Session(int w, int h) {
    engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
    std::system(("rm -rf '" + kOut + "/docs'").c_str());
    engine::folders().setDocumentsDir(kOut + "/docs");
    engine::folders().setTemporaryDir(kOut + "/docs/tmp");
    engine::setLogSink([](std::string_view) {});
    harness = std::make_unique<engine::Harness>(w, h, 1);
    engine::setMixer(
        std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); }));
    fabula::Analytics::setSink(std::make_shared<NullSink>());
    engine::photos().setChooserCommand({});
    engine::photos().setAcceptsDrops(true);
  }
  ~Session() {
    fabula::shutdown();
    harness.reset();
    engine::setMixer(nullptr);
    engine::setLogSink({});
  }
  void frame() {
    harness->frame();
    harness->renderer().drawFrame(*engine::runtime().scenes().stage());
  }
  template <class F>
  bool until(F f, double t) {
    for (double end = engine::runtime().clock().nowMs() + t;
         !f() && engine::runtime().clock().nowMs() < end;)
      frame();
    return f();
  }
  void wait(double t) {
    until([] { return false; }, t);
  }
  std::string overlay() const { return engine::runtime().scenes().getSceneName("overlay"); }
  bool launch() {
    if (!fabula::startup(fabula::StartupOptions{.seed = 1})) return false;
    return until(
        [] { return engine::runtime().scenes().getSceneName("current") == "choosepuzzle"; }, 7000);
  }
  bool openPhotoPopup() {
    engine::runtime().scenes().showOverlay(
        "camerapopup", engine::SceneOptions{.effect = "fade", .time = 200, .isModal = true});
    if (!until([&] { return overlay() == "camerapopup"; }, 1000)) return false;
    wait(1300);
    return true;
  }
  // Drops the photo and runs frames (the worker decodes meanwhile) until the level popup has
  // been drawn once; the time that took. *prepared: until the photo was saved and answered.
  // The popup at rest is not redrawn meanwhile, as in the app's loop, where a frame in which
  // nothing changed draws nothing.
  double dropToLevelPopup(double* prepared = nullptr) {
    const auto t0 = Clock_::now();
    engine::photos().fileDropped(kPhoto);
    while (overlay() != "chooselevelpopup" && ms(t0, Clock_::now()) < 10000) {
      harness->frame();
      if (prepared && *prepared < 0 && !engine::photos().isBusy())
        *prepared = ms(t0, Clock_::now());
    }
    if (overlay() != "chooselevelpopup") return -1;
    harness->renderer().drawFrame(*engine::runtime().scenes().stage());
    return ms(t0, Clock_::now());
  }
};

int benchPopup(int runs) {
  if (!makePhoto()) return 1;
  Session s(750, 1334);
  if (!s.launch()) return 1;
  std::vector<double> times, ready;
  for (int i = 0; i < runs + 1; ++i) {
    if (!s.openPhotoPopup()) return 1;
    double prepared = -1;
    const double t = s.dropToLevelPopup(&prepared);
    if (t < 0) {
      std::printf("popup: the level popup did not open\n");
      return 1;
    }
    if (i > 0) times.push_back(t), ready.push_back(prepared);
    engine::runtime().scenes().hideOverlay("", 0);
    s.wait(100);
  }
  std::vector<double> full;
  for (int i = 0; i < std::max(3, runs / 3); ++i) {
    const auto t0 = Clock_::now();
    std::string error;
    auto d = engine::decodeJpegFile(kPhoto, 0, &error);
    full.push_back(ms(t0, Clock_::now()));
    if (!d) return 1;
  }
  const Stats p = stats(times), f = stats(full), r = stats(ready);
  auto saved =
      engine::imageFileSize(engine::folders().path(engine::Folder::Temporary, "custom.jpg"));
  std::printf(
      "photo 24 MP (%.1f MB file) dropped -> level popup drawn, 750x1334: median %.1f ms p99 %.1f "
      "ms "
      "(target <= 150; of it the photo prepared and answered: median %.1f ms) | the same file "
      "decoded at full size alone: median %.1f ms, ratio %.2f | saved photo %dx%d\n",
      engine::readFile(kPhoto).value_or("").size() / 1e6, p.median, p.p99, r.median, f.median,
      p.median / f.median, saved ? saved->width : 0, saved ? saved->height : 0);
  return 0;
}

int benchCut(int runs, int w, int h) {
  if (!makePhoto()) return 1;
  Session s(w, h);
  if (!s.launch() || !s.openPhotoPopup() || s.dropToLevelPopup() < 0) return 1;
  auto doc =
      fabula::XMLParser::newParser().readFile(std::string(fabula::kLayoutsPath) + "layout5x7.xml");
  if (!doc) return 1;
  const fabula::XmlNode& layout = *doc.document->first("layout");
  std::vector<double> cut, total;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock_::now();
    auto frame = engine::Group::create();
    engine::runtime().scenes().stage()->insert(frame);
    fabula::drawPuzzlePicture("custom", frame);  // reads custom.jpg anew: nothing else holds it
    auto pieces = fabula::capturePieces(layout, *frame, nullptr);
    frame->removeSelf();
    const auto t1 = Clock_::now();
    for (size_t k = 0; k < pieces.size(); ++k)
      pieces[k] = fabula::maskedPiece(
          pieces[k], "resource/puzzle/masks/5x7/mask" + std::to_string(k + 1) + ".png");
    const auto t2 = Clock_::now();
    if (pieces.size() != 35) return 1;
    cut.push_back(ms(t0, t1));
    total.push_back(ms(t0, t2));
  }
  const Stats c = stats(cut), t = stats(total);
  std::printf(
      "photo puzzle cut, level 5, %dx%d: photo read + drawn + 35 captures median %.1f ms p99 %.1f "
      "ms "
      "(target <= 30) | with the masks median %.1f ms p99 %.1f ms\n",
      w, h, c.median, c.p99, t.median, t.p99);
  return 0;
}

int benchMemory() {
  if (!makePhoto()) return 1;
  const long before = peakKb();
  Session s(750, 1334);
  if (!s.launch()) return 1;
  const long launched = peakKb();
  if (!s.openPhotoPopup() || s.dropToLevelPopup() < 0) return 1;
  s.wait(1300);
  fabula::gConfig->setLayout(5);
  auto popup = std::dynamic_pointer_cast<fabula::ChooseLevelPopup>(
      engine::runtime().scenes().getScene("chooselevelpopup"));
  if (!popup) return 1;
  popup->startPuzzle();
  const bool onBoard = s.until(
      [] {
        auto b = std::dynamic_pointer_cast<fabula::PuzzleScene>(
            engine::runtime().scenes().getScene("puzzle"));
        return b && !b->inputBlocked() && !engine::runtime().scenes().isTransitioning();
      },
      8000);
  s.wait(2000);
  const long peak = peakKb();
  std::printf(
      "peak memory, launch -> photo popup -> 24 MP photo -> level popup -> board at level 5 "
      "(750x1334, "
      "every frame drawn): %.1f MB (the app launched: %.1f MB, before it: %.1f MB) (target <= 120 "
      "MB)\n",
      peak / 1024.0, launched / 1024.0, before / 1024.0);
  return onBoard ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  engine::configureAllocator();  // as the app does first
  const std::string what = argc > 1 ? argv[1] : "";
  const int n = argc > 2 ? std::atoi(argv[2]) : 10;
  const int w = argc > 3 ? std::atoi(argv[3]) : 750, h = argc > 4 ? std::atoi(argv[4]) : 1334;
  if (what == "popup") return benchPopup(n);
  if (what == "cut") return benchCut(n, w, h);
  if (what == "memory") return benchMemory();
  std::printf(
      "usage: bench_photo popup [runs] | cut [runs] [device width] [device height] | memory\n");
  return 2;
}
