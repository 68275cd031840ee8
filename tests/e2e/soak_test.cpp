// Random-input soak over the app's screens: the real start-up on the headless device, then
// thousands of frames of random taps, drags and back keys anywhere on the canvas, through
// whatever screens they reach. Nothing may crash, every console message must be one line,
// and the settings and progress files must still read at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/core/booksystem/bookmanager.h"
#include "app/globals.h"
#include "app/scenes/puzzle.h"
#include "app/startup.h"
#include "app/util/xmlparser.h"
#include "engine/app/harness.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "engine/system/launcher.h"
#include "engine/system/photos.h"

namespace {

namespace fs = std::filesystem;

// Canvas size the random input is spread over (a little past it too: the letterbox bands).
constexpr float kCanvasW = 960, kCanvasH = 1332;
constexpr int kFrames = 3000;

struct SoakResult {
  std::vector<std::string> lines;
  std::map<std::string, int> screens;  // frames spent with each scene or overlay name
  std::vector<std::string> opened;     // addresses the app asked the desktop to open
  bool started = false;
};

// Objects a finger could act on now: visible, not transparent, with a touch or tap handler.
void touchables(const engine::ObjectPtr& o, std::vector<engine::Rect>& out) {
  if (!o->isVisible() || o->alpha() <= 0) return;
  if (o->hasEventListener("touch") || o->hasEventListener("tap")) {
    const engine::Rect b = o->contentBounds();
    if (b.width() > 0 && b.height() > 0) out.push_back(b);
  }
  if (auto g = std::dynamic_pointer_cast<engine::Group>(o))
    for (const auto& c : g->children()) touchables(c, out);
}

// The centre of the visible object of that name, in content coordinates; nothing when absent.
std::optional<engine::Point> centreOfNamed(const engine::ObjectPtr& o, const std::string& name) {
  if (!o->isVisible()) return std::nullopt;
  if (auto g = std::dynamic_pointer_cast<engine::Group>(o))
    for (const auto& c : g->children())
      if (auto p = centreOfNamed(c, name)) return p;
  if (o->name != name) return std::nullopt;
  const engine::Rect b = o->contentBounds();
  return engine::Point{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// One launch with random input. The documents folder is fresh for each seed.
// With `tale`, the input favours the picture book: the cover is tapped now and then from the
// home screen, and now and then the reader jumps to the last tale scene, so that the reading
// options, the tale scenes, the browser and the end of the tale all get their share.
SoakResult soak(uint32_t seed, int deviceW, int deviceH, const fs::path& documents, bool tale) {
  SoakResult out;
  engine::resetRuntime();
  engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
  engine::folders().setDocumentsDir(documents.string());
  engine::folders().setTemporaryDir((documents / "tmp").string());
  auto harness = std::make_unique<engine::Harness>(deviceW, deviceH, seed);
  engine::setLogSink([&](std::string_view l) { out.lines.emplace_back(l); });
  engine::setUrlLauncher([&](const std::string& a) { return out.opened.push_back(a), true; });
  // No desktop programs: the photo puzzle's chooser and camera answer "none" at once.
  engine::photos().setChooserCommand({});
  engine::photos().setCameraCommand({});
  engine::photos().setDeviceFolder((documents / "no-devices").string());
  auto mixer =
      std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); });
  engine::setMixer(mixer);
  out.started = fabula::startup(fabula::StartupOptions{.seed = seed});

  std::mt19937 rng(seed);
  auto uniform = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
  };
  auto point = [&] {
    return engine::displayConfig().canvasToContent(uniform(-20, kCanvasW + 20),
                                                   uniform(-40, kCanvasH + 40));
  };
  auto& scenes = engine::runtime().scenes();
  int count = 0;
  std::string shown;
  auto frame = [&] {
    harness->frame();
    const std::string screen =
        scenes.getSceneName("current") + "|" + scenes.getSceneName("overlay");
    ++out.screens[screen];
    // Drawing too, on every new screen and now and then: bad values reach the renderer only
    // when something is drawn (not on every frame, which would make the soak slow).
    if (screen != shown || ++count % 100 == 0) harness->renderer().drawTree(*scenes.stage());
    shown = screen;
  };
  // Half the taps and drags start on something that takes touches, so the input gets past
  // the popups instead of missing every button; and now and then a piece is carried to its
  // home, so that puzzles get finished and the finish popup is reached too.
  auto start = [&] {
    std::vector<engine::Rect> targets;
    touchables(scenes.stage(), targets);
    if (targets.empty() || rng() % 2) return point();
    const engine::Rect& b = targets[rng() % targets.size()];
    return engine::Point{uniform(b.xMin, b.xMax), uniform(b.yMin, b.yMax)};
  };
  auto canvasToContent = [](engine::Point c) {
    return engine::displayConfig().canvasToContent(c.x, c.y);
  };
  int frames = 0;
  // The tale runs go through more screens (and long narrations), so they get longer.
  const int budget = tale ? 2 * kFrames : kFrames;
  while (frames < budget) {
    const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
    const bool bare = scenes.getSceneName("overlay").empty() && !scenes.isTransitioning();
    if (tale && bare && scenes.getSceneName("current") == "choosepuzzle" && rng() % 4 == 0) {
      const engine::Point c = canvasToContent({481.5f, 457});  // the cover
      engine::input().touch(engine::TouchPhase::Began, c.x, c.y, 0);
      frame();
      engine::input().touch(engine::TouchPhase::Ended, c.x, c.y, 0);
      frame();
      frames += 2;
      continue;
    }
    if (tale && scenes.getSceneName("overlay") == "readbookpopup" && !scenes.isTransitioning() &&
        rng() % 8 == 0) {
      static const char* kModes[] = {"autoplay", "readittome", "readbymyself"};
      if (auto c = centreOfNamed(scenes.stage(), kModes[rng() % 3])) {
        engine::input().touch(engine::TouchPhase::Began, c->x, c->y, 0);
        frame();
        engine::input().touch(engine::TouchPhase::Ended, c->x, c->y, 0);
        frame();
        frames += 2;
        continue;
      }
    }
    // Now and then the level popup's play button, so the jigsaw runs reach the board.
    if (!tale && scenes.getSceneName("overlay") == "chooselevelpopup" &&
        !scenes.isTransitioning() && rng() % 8 == 0) {
      if (auto c = centreOfNamed(scenes.stage(), "playbutton")) {
        engine::input().touch(engine::TouchPhase::Began, c->x, c->y, 0);
        frame();
        engine::input().touch(engine::TouchPhase::Ended, c->x, c->y, 0);
        frame();
        frames += 2;
        continue;
      }
    }
    const bool reading = scenes.getSceneName("current") == "bookscene" ||
                         scenes.getSceneName("current") == "loading";
    const bool last = fabula::gBookManager && !fabula::gBookManager->pScenes.empty() &&
                      fabula::gBookManager->pCurrentScene ==
                          static_cast<int>(fabula::gBookManager->pScenes.size());
    if (tale && bare && reading && !last && rng() % 15 == 0) {
      fabula::gBookManager->gotoScene(fabula::gBookManager->pScenes.back().id);
      frame();
      ++frames;
      continue;
    }
    if (tale && bare && reading && last && rng() % 4 == 0) {
      const engine::Point c = canvasToContent({802, 1000});  // the next button
      engine::input().touch(engine::TouchPhase::Began, c.x, c.y, 0);
      frame();
      engine::input().touch(engine::TouchPhase::Ended, c.x, c.y, 0);
      frame();
      frames += 2;
      continue;
    }
    // The jigsaw runs leave the picture book and the parents' and photo screens soon, so the
    // input keeps reaching the board.
    const std::string above = scenes.getSceneName("overlay"),
                      below = scenes.getSceneName("current");
    const bool elsewhere = reading || below == "shop" || below == "parentsarea" ||
                           above == "readbookpopup" || above == "browser" ||
                           above == "parentalgate" || above == "camerapopup";
    if (!tale && elsewhere && rng() % 3 == 0) {
      engine::input().key("back");
      frame();
      ++frames;
      continue;
    }
    auto board = std::dynamic_pointer_cast<fabula::PuzzleScene>(scenes.getScene("puzzle"));
    if (rng() % 3 == 0 && board && scenes.getSceneName("current") == "puzzle" &&
        scenes.getSceneName("overlay").empty()) {
      std::vector<fabula::PuzzleScene::PieceView> loose;
      for (const auto& v : board->testPieces())
        if (!v.placed && (!v.inTray || v.visibleInTray)) loose.push_back(v);
      if (!loose.empty()) {
        // Straight up out of the tray first (so the tray does not scroll), then onto the home.
        const auto v = loose[rng() % loose.size()];
        engine::Point finger = v.position;
        engine::Point c = canvasToContent(finger);
        engine::input().touch(engine::TouchPhase::Began, c.x, c.y, 0);
        frame();
        for (int i = 0; i < 3; ++i) {
          finger.y -= 6;
          c = canvasToContent(finger);
          engine::input().touch(engine::TouchPhase::Moved, c.x, c.y, 0);
          frame();
        }
        engine::Point now = finger;
        for (const auto& p : board->testPieces())
          if (p.pId == v.pId) now = p.position;
        const engine::Point target{finger.x + (v.home.x - now.x), finger.y + (v.home.y - now.y)};
        c = canvasToContent(target);
        engine::input().touch(engine::TouchPhase::Moved, c.x, c.y, 0);
        frame();
        engine::input().touch(engine::TouchPhase::Ended, c.x, c.y, 0);
        frame();
        frames += 6;
        continue;
      }
    }
    if (kind < 45) {  // a tap
      const engine::Point p = start();
      engine::input().touch(engine::TouchPhase::Began, p.x, p.y, 0);
      frame();
      engine::input().touch(engine::TouchPhase::Ended, p.x, p.y, 0);
      frame();
      frames += 2;
    } else if (kind < 75) {  // a drag over a few frames, sometimes cancelled
      const engine::Point a = start(), b = point();
      const int steps = std::uniform_int_distribution<int>(1, 20)(rng);
      engine::input().touch(engine::TouchPhase::Began, a.x, a.y, 0);
      const int second = rng() % 8 == 0 ? std::uniform_int_distribution<int>(1, steps)(rng) : 0;
      for (int i = 1; i <= steps; ++i) {
        if (i == second) {  // another finger lands and lifts during the drag
          const engine::Point q = start();
          engine::input().touch(engine::TouchPhase::Began, q.x, q.y, 1);
          frame();
          engine::input().touch(engine::TouchPhase::Ended, q.x, q.y, 1);
          frames += 1;
        }
        frame();
        const float f = static_cast<float>(i) / steps;
        engine::input().touch(engine::TouchPhase::Moved, a.x + (b.x - a.x) * f,
                              a.y + (b.y - a.y) * f, 0);
      }
      frame();
      engine::input().touch(kind < 72 ? engine::TouchPhase::Ended : engine::TouchPhase::Cancelled,
                            b.x, b.y, 0);
      frame();
      frames += steps + 2;
    } else if (kind < 80) {  // the back key
      engine::input().key("back");
      frame();
      ++frames;
    } else {  // let animations, popups and timers run
      const int n = std::uniform_int_distribution<int>(1, 45)(rng);
      for (int i = 0; i < n; ++i) frame();
      frames += n;
    }
  }
  fabula::shutdown();
  engine::setUrlLauncher({});
  engine::setLogSink({});
  harness.reset();
  engine::setMixer(nullptr);
  engine::resetRuntime();
  return out;
}

struct SoakCase {
  uint32_t seed;
  int w, h;  // the device's pixels
  bool tale = false;
};

void PrintTo(const SoakCase& c, std::ostream* os) {
  *os << "seed " << c.seed << " on " << c.w << "x" << c.h;
}

class Soak : public ::testing::TestWithParam<SoakCase> {};

TEST_P(Soak, RandomInputOverEveryScreenNeverBreaksTheAppOrItsFiles) {
  const auto [seed, w, h, tale] = GetParam();
  const fs::path documents =
      fs::path(FABULA_TEST_OUT) /
      ("soak-" + std::to_string(seed) + "-" + std::to_string(w) + "x" + std::to_string(h));
  fs::remove_all(documents);
  fs::create_directories(documents);
  const SoakResult r = soak(seed, w, h, documents, tale);
  ASSERT_TRUE(r.started);

  std::string visited;
  for (const auto& [screen, n] : r.screens) visited += " " + screen + "=" + std::to_string(n);
  // The input must reach the board through the choice screen and the level popup, or the
  // soak tests little.
  const std::vector<std::string> expected =
      tale ? std::vector<std::string>{"choosepuzzle|readbookpopup", "bookscene|",
                                      "bookscene|finishtalepopup"}
           : std::vector<std::string>{"choosepuzzle|", "choosepuzzle|chooselevelpopup", "puzzle|"};
  for (const auto& screen : expected)
    EXPECT_TRUE(r.screens.count(screen)) << screen << " never shown; screens:" << visited;
  for (const auto& l : r.lines) {
    EXPECT_EQ(l.find('\n'), std::string::npos) << "a console message spans several lines: " << l;
    EXPECT_FALSE(l.empty()) << "an empty console line";
  }
  for (const auto& a : r.opened)
    EXPECT_TRUE(a.rfind("http", 0) == 0 || a.rfind("mailto:", 0) == 0) << "opened " << a;

  // What the app left on disk still reads.
  auto cfg = fabula::XMLParser().readFile("options.cfg", engine::Folder::Documents);
  ASSERT_TRUE(cfg) << cfg.error;
  EXPECT_NE(cfg.document->first("config"), nullptr);
  const fs::path progress = documents / "puzzlesdata.json";
  if (fs::exists(progress)) {
    auto text = engine::readFile(progress.string());
    ASSERT_TRUE(text);
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << *text;
    EXPECT_TRUE(doc.is_object()) << *text;
  }
  for (const auto& e : fs::directory_iterator(documents))
    EXPECT_NE(e.path().filename().string().front(), '.')
        << "a half-written file left behind: " << e.path();
}

// A phone, a tablet (the screens turn to landscape there) and a tall phone.
INSTANTIATE_TEST_SUITE_P(Seeds, Soak,
                         ::testing::Values(SoakCase{1, 750, 1334}, SoakCase{2, 750, 1334},
                                           SoakCase{6, 1536, 2048}, SoakCase{14, 1125, 2436},
                                           SoakCase{3, 750, 1334, true},
                                           SoakCase{5, 1125, 2436, true}),
                         [](const ::testing::TestParamInfo<SoakCase>& i) {
                           return std::string(i.param.tale ? "tale_" : "") + "seed" +
                                  std::to_string(i.param.seed) + "_" + std::to_string(i.param.w) +
                                  "x" + std::to_string(i.param.h);
                         });

}  // namespace
