// The headless harness and its script driver; see harness.h.
#include "engine/app/harness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/core/bounded.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/runtime/runtime.h"

namespace engine {
namespace {
// Coordinates far off the canvas are still a finger somewhere; beyond this they are a typo,
// and a float could not hold them.
constexpr NumberRange kCoordinateRange{-1e6, 1e6};
// A script waits or drags for at most ten minutes of virtual time (18000 frames).
constexpr NumberRange kTimeRange{0, 600'000};

// Takes the word only when strtod uses all of it, so "12px" is refused along with an empty word
// and NaN. Infinity passes here and is left to the range checks in command(). On failure `out`
// stays as it was.
bool number(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || std::isnan(v)) return false;
  out = v;
  return true;
}

// Rounds to the nearest frame but gives any positive time at least one: 500 ms is 15 frames, and
// 10 ms, which would round to 0, is 1. Zero, negative and NaN times give 0. The cap comes before
// the conversion, so the result always fits an int.
int framesFor(double ms) {
  if (!(ms > 0)) return 0;
  ms = std::min(ms, kTimeRange.max);
  return std::max(1, static_cast<int>(std::lround(ms / kFrameMs)));
}
}  // namespace

Harness::Harness(int w, int h, uint32_t seed, std::string outDir, const DisplayDesign& design)
    : outDir_(std::move(outDir)) {
  if (!outDir_.empty()) {
    if (!makeDirs(outDir_)) log("Headless: cannot create the output folder " + outDir_);
    consoleFile_.open(joinPath(outDir_, "console.log"), std::ios::trunc);
    eventsFile_.open(joinPath(outDir_, "events.log"), std::ios::trunc);
    // Log lines are diverted only when the file opened. The sink captures `this`, so the
    // destructor has to remove it.
    if (consoleFile_) {
      setLogSink([this](std::string_view line) {
        consoleFile_ << line << '\n';
        consoleFile_.flush();
      });
    }
  }
  config_ = DisplayConfig::forDevice(w, h, design);
  displayConfig() = config_;
  textures().setPixelScale(config_.pixelScale);
  renderer_ = Renderer::createHeadless(config_.pixelWidth, config_.pixelHeight);
  if (renderer_)
    renderer_->setView(config_.pixelScale, config_.screenOriginX, config_.screenOriginY);
  // Virtual time and a fixed seed let the same script play out the same way on each run.
  runtime().clock().setMode(Clock::Mode::Virtual);
  seedRandom(seed);
  input().reset();
  input().setObserver([this](const std::string& line) { record(line); });
}

Harness::~Harness() {
  // The observer calls record() on this object, so it is detached before the members it writes to
  // are destroyed.
  input().setObserver(nullptr);
  input().reset();
  if (consoleFile_.is_open()) setLogSink(nullptr);
}

// Each event is stamped with the virtual time, padded to eight places, and kept in memory as well
// as on file. The flush leaves the file complete up to the last event if the run dies.
void Harness::record(const std::string& line) {
  char t[32];
  std::snprintf(t, sizeof t, "%8.0f ", runtime().clock().nowMs());
  events_.push_back(t + line);
  if (eventsFile_) {
    eventsFile_ << events_.back() << '\n';
    eventsFile_.flush();
  }
}

// Compares the scene names with those seen last time and records only differences. It runs once
// per frame, so of several changes within one frame only the final one is noted.
void Harness::noteScenes() {
  auto& sm = runtime().scenes();
  const std::string cur = sm.getSceneName("current"), ov = sm.getSceneName("overlay");
  if (cur != lastScene_) record("scene " + (cur.empty() ? std::string("(none)") : cur));
  if (ov != lastOverlay_) record(ov.empty() ? "overlay hidden" : "overlay " + ov);
  lastScene_ = cur;
  lastOverlay_ = ov;
}

void Harness::frame() {
  engine::frame(*this, work_);
  noteScenes();
}

void Harness::wait(double ms) {
  for (int i = framesFor(ms); i > 0; --i) frame();
}

// Press and release each get a frame of their own, so a tap takes two frames of virtual time.
void Harness::tap(float x, float y) {
  const Point p = config_.canvasToContent(x, y);
  input().touch(TouchPhase::Began, p.x, p.y, 0);
  frame();
  input().touch(TouchPhase::Ended, p.x, p.y, 0);
  frame();
}

// The first frame shows the press before anything moves. With 100 ms, n is 3: the moves land at
// 1/3, 2/3 and the full distance, and two more frames follow, one before the release and one after
// it. A time of 0 still makes one move, straight to the end point.
void Harness::drag(float x1, float y1, float x2, float y2, double ms) {
  const Point a = config_.canvasToContent(x1, y1), b = config_.canvasToContent(x2, y2);
  input().touch(TouchPhase::Began, a.x, a.y, 0);
  const int n = std::max(1, framesFor(ms));
  for (int i = 1; i <= n; ++i) {
    frame();
    const float f = static_cast<float>(i) / n;
    input().touch(TouchPhase::Moved, a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, 0);
  }
  frame();
  input().touch(TouchPhase::Ended, b.x, b.y, 0);
  frame();
}

void Harness::key(const std::string& name) {
  input().key(name);
  frame();
}

std::string Harness::shot(const std::string& name) {
  if (!renderer_) return {};
  std::string file = name;
  // The length test comes first because `size() - 4` would wrap round on a shorter name.
  if (file.size() < 4 || file.substr(file.size() - 4) != ".png") file += ".png";
  const std::string path = outDir_.empty() ? file : joinPath(outDir_, file);
  // A name such as "menu/start" gets its subfolder made here.
  if (const size_t slash = path.find_last_of('/'); slash != std::string::npos)
    makeDirs(path.substr(0, slash));
  if (!renderer_->saveScreenshot(*runtime().scenes().stage(), path)) return {};
  return path;
}

std::string Harness::currentScene() const { return runtime().scenes().getSceneName("current"); }

int Harness::runScript(const std::string& file) {
  auto text = readFile(file);
  if (!text) {
    log("Script: cannot read " + file);
    return 2;
  }
  return runScriptText(*text);
}

int Harness::runScriptText(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool failed = false, bad = false;
  noteScenes();
  while (std::getline(in, line)) {
    ++number;
    if (!command(line, number, failed)) bad = true;
  }
  // A bad line does not stop the script. A failed shot or expectation gives 1, even if there were
  // bad lines too; bad lines alone give 2.
  return failed ? 1 : bad ? 2 : 0;
}

bool Harness::command(const std::string& raw, int n, bool& failed) {
  std::string line = raw;
  // A "#" starts a comment even in the middle of a word, and a line left empty counts as good.
  if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
  std::istringstream ws(line);
  std::vector<std::string> w;
  for (std::string t; ws >> t;) w.push_back(t);
  if (w.empty()) return true;
  const std::string where = "Script line " + std::to_string(n) + ": ";
  auto numbers = [&](size_t count, double* out) {
    // The count must match exactly, so extra words are refused as well as missing ones.
    if (w.size() != count + 1) return false;
    for (size_t i = 0; i < count; ++i)
      if (!number(w[i + 1], out[i])) return false;
    return true;
  };
  double v[5];
  auto time = [&](double ms, std::string_view word) {
    // The time is the last word of both "wait" and "drag", hence `w.back()`.
    return clamped(ms, kTimeRange, "script", word, w.back());
  };
  // Call this only after numbers() has filled `v`. An out-of-range coordinate rejects the line,
  // whereas a time that is too long is clamped.
  auto coordinates = [&](size_t count) {
    for (size_t i = 0; i < count; ++i)
      if (!kCoordinateRange.contains(v[i])) {
        logOutOfRange("script", "line " + std::to_string(n) + " coordinate", w[i + 1],
                      kCoordinateRange, "the line is skipped");
        return false;
      }
    return true;
  };
  auto at = [&](size_t i) { return static_cast<float>(v[i]); };
  const std::string& c = w[0];
  if (c == "wait") {
    if (!numbers(1, v) || v[0] < 0)
      return log(where + "\"wait\" needs a time in ms, e.g. wait 500"), false;
    wait(time(v[0], "wait on line " + std::to_string(n)));
  } else if (c == "tap") {
    if (!numbers(2, v) || !coordinates(2))
      return log(where + "\"tap\" needs X Y, e.g. tap 480 666"), false;
    tap(at(0), at(1));
  } else if (c == "drag") {
    if (!numbers(5, v) || v[4] < 0 || !coordinates(4))
      return log(where + "\"drag\" needs X1 Y1 X2 Y2 MS"), false;
    drag(at(0), at(1), at(2), at(3), time(v[4], "drag time on line " + std::to_string(n)));
  } else if (c == "shot") {
    if (w.size() != 2) return log(where + "\"shot\" needs one name"), false;
    // An absolute name would be joined as is, landing outside the output folder.
    if (w[1].find("..") != std::string::npos || w[1].front() == '/')
      return log(where + "a shot name may not leave the output folder"), false;
    if (shot(w[1]).empty()) failed = true;
  } else if (c == "expect-scene") {
    if (w.size() != 2) return log(where + "\"expect-scene\" needs one scene name"), false;
    // Looks at the scene as it stands and runs no frame, so a script must wait for a pending scene
    // change first.
    const std::string cur = currentScene();
    if (cur != w[1]) {
      log(where + "expected scene \"" + w[1] + "\" but the current scene is \"" + cur + "\"");
      failed = true;
    }
  } else if (c == "key") {
    if (w.size() != 2) return log(where + "\"key\" needs one key name, e.g. key back"), false;
    key(w[1]);
  } else {
    log(where + "unknown command \"" + c + "\" (wait, tap, drag, shot, expect-scene, key)");
    return false;
  }
  return true;
}

}  // namespace engine
