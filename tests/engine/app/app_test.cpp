// Display configuration, launch options, and headless runs through the harness and the binary.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/harness.h"
#include "engine/app/launch.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/input/input.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"

using namespace engine;
namespace fs = std::filesystem;

TEST(DisplayConfig, ContentSizeFollowsTheDeviceShape) {
  struct Case {
    int w, h, cw, ch;
  } cases[] = {
      {1536, 2048, 960, 1280}, {640, 960, 854, 1280},   {800, 1280, 800, 1280},
      {600, 1020, 753, 1275},  {1080, 1920, 750, 1334}, {1125, 2436, 750, 1624},
  };
  for (const auto& c : cases) {
    const DisplayConfig d = DisplayConfig::forDevice(c.w, c.h);
    EXPECT_EQ(d.contentWidth, c.cw) << c.w << "x" << c.h;
    EXPECT_EQ(d.contentHeight, c.ch) << c.w << "x" << c.h;
    // On its own device the visible area covers the content and differs only by rounding
    // (at exactly 1.7 both sides are rounded up, so up to a few units).
    EXPECT_GE(d.actualContentWidth, c.cw - 0.01f);
    EXPECT_GE(d.actualContentHeight, c.ch - 0.01f);
    EXPECT_LT(d.actualContentWidth + d.actualContentHeight - c.cw - c.ch, 6.f);
  }
}

TEST(DisplayConfig, LetterboxFitsUniformlyAndCentres) {
  struct Case {
    int cw, ch;  // content from this device
    int pw, ph;  // shown on this output
    float scale, originX, originY;
  } cases[] = {
      // Tall content on a squarer screen: bands at the sides.
      {1125, 2436, 1536, 2048, 2048.f / 1624, -(1536 / (2048.f / 1624) - 750) / 2, 0},
      // Square-ish content on a tall screen: bands above and below.
      {1536, 2048, 1125, 2436, 1125.f / 960, 0, -(2436 / (1125.f / 960) - 1280) / 2},
  };
  for (const auto& c : cases) {
    const DisplayConfig d = DisplayConfig::forDevice(c.cw, c.ch).fittedTo(c.pw, c.ph);
    EXPECT_NEAR(d.pixelScale, c.scale, 1e-4);
    EXPECT_NEAR(d.screenOriginX, c.originX, 1e-2);
    EXPECT_NEAR(d.screenOriginY, c.originY, 1e-2);
    EXPECT_NEAR(d.yOffset(), c.originY, 1e-2);
    // The content area's corners land centred on the output.
    const Point tl = d.contentToPixel(0, 0), br = d.contentToPixel(d.contentWidth, d.contentHeight);
    EXPECT_NEAR(tl.x, c.pw - br.x, 0.5);
    EXPECT_NEAR(tl.y, c.ph - br.y, 0.5);
    const Point back = d.pixelToContent(tl.x, tl.y);
    EXPECT_NEAR(back.x, 0, 1e-3);
  }
  // 1125×2436 at its own size: 1.5 pixels per unit, the canvas overflows at the sides.
  const DisplayConfig x = DisplayConfig::forDevice(1125, 2436);
  EXPECT_FLOAT_EQ(x.pixelScale, 1.5f);
  EXPECT_NEAR(x.canvasToContent(0, 0).x, -105, 1e-3);
  EXPECT_NEAR(x.canvasToContent(0, 0).y, 146, 1e-3);
}

TEST(DisplayConfig, TheAppsDesignDecidesTheContentSizeAndTheCanvas) {
  // A landscape design: taller than 3 : 4 keeps 1000 units across, wider keeps 600 down.
  const DisplayDesign design{.canvasWidth = 1200,
                             .canvasHeight = 700,
                             .width = 1000,
                             .height = 600,
                             .tallHeight = 3,
                             .tallWidth = 4};
  struct Case {
    int w, h, cw, ch;
    float canvasX, canvasY;  // where the canvas's corner lands
  } cases[] = {
      {1000, 1000, 1000, 1000, -100, 150},
      {1600, 600, 1600, 600, 200, -50},
      {800, 600, 800, 750, -200, 25},  // exactly 3 : 4 takes both sizes from the rule
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const DisplayConfig d = DisplayConfig::forDevice(c.w, c.h, design);
    EXPECT_EQ(d.contentWidth, c.cw);
    EXPECT_EQ(d.contentHeight, c.ch);
    const Point corner = d.canvasToContent(0, 0);
    EXPECT_NEAR(corner.x, c.canvasX, 1e-3);
    EXPECT_NEAR(corner.y, c.canvasY, 1e-3);
  }
}

TEST(DisplayConfig, TheCanvasStaysCentredOnTheScreenInAWindowOfAnyShape) {
  // Windows shaped like the device, portrait, square, landscape: the canvas's centre is the
  // screen's centre and its corner sits where it sits on the device, so a screen built after a
  // resize lands where one built before it does.
  const std::pair<int, int> windows[] = {{600, 1000}, {800, 800}, {1200, 700}, {2560, 1440}};
  for (auto [dw, dh] : {std::pair{1080, 1920}, std::pair{1125, 2436}, std::pair{1536, 2048}}) {
    const DisplayConfig device = DisplayConfig::forDevice(dw, dh);
    const Point corner = device.canvasToContent(0, 0);
    for (auto [ww, wh] : windows) {
      SCOPED_TRACE(std::to_string(dw) + "x" + std::to_string(dh) + " in " + std::to_string(ww) +
                   "x" + std::to_string(wh));
      const DisplayConfig w = device.fittedTo(ww, wh);
      const Rect screen = w.visibleArea();
      const Point centre = w.canvasToContent(w.design.canvasWidth / 2, w.design.canvasHeight / 2);
      EXPECT_NEAR(centre.x, (screen.xMin + screen.xMax) / 2, 1e-3);
      EXPECT_NEAR(centre.y, (screen.yMin + screen.yMax) / 2, 1e-3);
      const Point pixel = w.contentToPixel(centre.x, centre.y);
      EXPECT_NEAR(pixel.x, ww / 2.0, 0.01);
      EXPECT_NEAR(pixel.y, wh / 2.0, 0.01);
      EXPECT_NEAR(w.canvasToContent(0, 0).x, corner.x, 1e-3);
      EXPECT_NEAR(w.canvasToContent(0, 0).y, corner.y, 1e-3);
    }
  }
}

TEST(DisplayConfig, AChangedConfigurationIsAnnouncedOnce) {
  resetRuntime();
  const DisplayConfig saved = displayConfig();
  int resized = 0;
  runtime().events().addEventListener(kResizeEvent, [&](const Event&) {
    ++resized;
    return false;
  });
  const DisplayConfig device = DisplayConfig::forDevice(1080, 1920);
  applyDisplayConfig(device.fittedTo(800, 800));
  applyDisplayConfig(device.fittedTo(800, 800));  // the same again: nothing to follow
  EXPECT_EQ(resized, 1);
  applyDisplayConfig(device.fittedTo(1200, 700));
  EXPECT_EQ(resized, 2);
  EXPECT_EQ(displayConfig().pixelWidth, 1200);
  displayConfig() = saved;
  resetRuntime();
}

TEST(LaunchOptions, ParsesFlagsAndReportsBadOnes) {
  std::vector<std::string> lines;
  setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  auto o = LaunchOptions::parse({"--headless", "--device", "1125x2436", "--script", "s.txt",
                                 "--out", "o", "--seed", "7", "--lang", "fr", "--store", "amazon"});
  EXPECT_TRUE(o.ok);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.deviceWidth, 1125);
  EXPECT_EQ(o.deviceHeight, 2436);
  EXPECT_EQ(o.seed.value_or(0), 7u);
  EXPECT_EQ(o.lang, "fr");
  EXPECT_EQ(o.store, "amazon");
  EXPECT_TRUE(lines.empty());
  const std::vector<std::vector<std::string>> bad = {{"--device", "12x"}, {"--device", "0x0"},
                                                     {"--seed", "-3"},    {"--frobnicate"},
                                                     {"--headless"},      {"--lang"}};
  for (const auto& args : bad) {
    lines.clear();
    EXPECT_FALSE(LaunchOptions::parse(args).ok) << args[0];
    EXPECT_EQ(lines.size(), 1u) << args[0];
  }
  setLogSink(nullptr);
}

namespace {
// A scene with a red square at design-canvas (200, 300)-(400, 500) and a tap counter.
class Marker : public Scene {
 public:
  void create(const SceneParams&) override {
    const DisplayConfig& c = displayConfig();
    auto layer = Group::create();
    layer->setPosition((c.actualContentWidth - c.design.canvasWidth) / 2,
                       (c.actualContentHeight - c.design.canvasHeight) / 2);
    view->insert(layer);
    auto sq = Rectangle::create(200, 200);
    sq->setAnchor(0, 0);
    sq->setPosition(200, 300);
    sq->setFillColor({1, 0, 0, 1});
    sq->name = "square";
    sq->setTapHandler([this](const TouchEvent&) { return ++taps, true; });
    sq->setTouchHandler([this](const TouchEvent& e) {
      if (e.phase == TouchPhase::Moved) ++moves;
      return false;
    });
    layer->insert(sq);
  }
  int taps = 0, moves = 0;
};

Uint32 pngPixel(const std::string& path, int x, int y) {
  SDL_Surface* s = IMG_Load(path.c_str());
  if (!s) return 0;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  const Uint32 v = static_cast<Uint32*>(c->pixels)[y * c->pitch / 4 + x] & 0xffffff;
  SDL_FreeSurface(c);
  SDL_FreeSurface(s);
  return v;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

class HeadlessTest : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  void SetUp() override { resetRuntime(); }
  void TearDown() override { resetRuntime(); }
};
}  // namespace

TEST_P(HeadlessTest, ScriptDrivesTheSceneAndShotsShowItInPlace) {
  const auto [w, h] = GetParam();
  const fs::path out = fs::path(FABULA_TEST_OUT) / ("harness-" + std::to_string(w));
  fs::remove_all(out);
  Harness hs(w, h, 5, out.string());
  runtime().scenes().registerScene<Marker>("marker");
  runtime().scenes().gotoScene("marker");
  const int status = hs.runScriptText(
      "# comment and blank line\n\n"
      "wait 100\n"
      "shot first\n"
      "tap 300 400\n"
      "drag 250 350 350 450 300\n"
      "jump 3\n"
      "tap 1 2 3\n"
      "expect-scene marker\n"
      "shot after\n");
  EXPECT_EQ(status, 2);  // two bad lines, skipped; everything else ran
  auto scene = std::static_pointer_cast<Marker>(runtime().scenes().getScene("marker"));
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->taps, 1);
  EXPECT_EQ(scene->moves, 9);  // 300 ms = 9 frames of moves
  const std::string console = slurp(out / "console.log");
  EXPECT_NE(console.find("Script line 7: unknown command \"jump\""), std::string::npos);
  EXPECT_NE(console.find("Script line 8:"), std::string::npos);
  const std::string events = slurp(out / "events.log");
  EXPECT_NE(events.find("scene marker"), std::string::npos);
  EXPECT_NE(events.find("tap"), std::string::npos);

  // The square's corners in device pixels, from the canvas placement rule.
  const DisplayConfig& c = hs.config();
  const Point a = c.contentToPixel(c.canvasToContent(200, 300).x, c.canvasToContent(200, 300).y);
  const Point b = c.contentToPixel(c.canvasToContent(400, 500).x, c.canvasToContent(400, 500).y);
  const std::string shot = (out / "first.png").string();
  EXPECT_EQ(pngPixel(shot, int(a.x) + 3, int(a.y) + 3), 0xff0000u);
  EXPECT_EQ(pngPixel(shot, int(b.x) - 3, int(b.y) - 3), 0xff0000u);
  EXPECT_NE(pngPixel(shot, int(a.x) - 3, int(a.y) + 3), 0xff0000u);
  EXPECT_NE(pngPixel(shot, int(b.x) + 3, int(b.y) - 3), 0xff0000u);
  EXPECT_TRUE(fs::exists(out / "after.png"));
}

INSTANTIATE_TEST_SUITE_P(Devices, HeadlessTest,
                         ::testing::Values(std::make_pair(1536, 2048), std::make_pair(1125, 2436)));

TEST(Headless, ExpectSceneFailureGivesAFailingStatusAndOneLine) {
  resetRuntime();
  std::vector<std::string> lines;
  Harness hs(750, 1334);
  setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  runtime().scenes().registerScene<Marker>("marker");
  runtime().scenes().gotoScene("marker");
  EXPECT_EQ(hs.runScriptText("wait 50\nexpect-scene marker\n"), 0);
  lines.clear();
  EXPECT_EQ(hs.runScriptText("expect-scene elsewhere\nwait 40\n"), 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("line 1"), std::string::npos);
  EXPECT_NE(lines[0].find("elsewhere"), std::string::npos);
  lines.clear();
  EXPECT_EQ(hs.runScript("/no/such/script.txt"), 2);
  EXPECT_EQ(lines.size(), 1u);
  setLogSink(nullptr);
  resetRuntime();
}

// The real binary with its demo scene: the sun sits at canvas (480, 420), the button at (480,
// 1050).
TEST(Headless, UnknownSceneAndKeysAreLoggedAndTheRunGoesOn) {
  resetRuntime();
  std::vector<std::string> lines;
  Harness hs(750, 1334);
  setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  runtime().scenes().registerScene<Marker>("marker");
  runtime().scenes().gotoScene("marker");
  hs.wait(100);
  lines.clear();
  runtime().scenes().gotoScene("no-such-scene");
  std::string keyName;
  runtime().events().addEventListener(
      "key", [&](const Event& e) { return keyName = e.get("keyName"), true; });
  EXPECT_EQ(hs.runScriptText("wait 600\nkey back\nexpect-scene marker\n"), 0);
  EXPECT_EQ(lines.size(), 1u) << "one line for the unknown scene";
  EXPECT_EQ(keyName, "back");
  const auto& ev = hs.events();
  EXPECT_TRUE(std::any_of(ev.begin(), ev.end(), [](const std::string& l) {
    return l.find("key back") != std::string::npos;
  }));
  setLogSink(nullptr);
  resetRuntime();
}

// A script may only write shots inside its output folder: climbing out or naming an
// absolute path is refused with one line and writes nothing.
TEST(Headless, ShotNamesStayInsideTheOutputFolder) {
  resetRuntime();
  const fs::path out = fs::path(FABULA_TEST_OUT) / "harness-escape";
  const fs::path outside = fs::path(FABULA_TEST_OUT) / "harness-escape-outside";
  fs::remove_all(out);
  fs::remove_all(outside);
  std::vector<std::string> lines;
  Harness hs(300, 400, 1, out.string());
  setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  const std::string script =
      "shot ../harness-escape-outside/a\nshot " + (outside / "b").string() + "\nshot inside\n";
  EXPECT_EQ(hs.runScriptText(script), 2);
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_TRUE(fs::exists(out / "inside.png"));
  setLogSink(nullptr);
  resetRuntime();
}

// Script times and coordinates read from the text: huge waits are clamped to ten minutes of
// virtual time with one line (they once wrapped to one frame or never returned), and a
// coordinate no float can hold refuses its line.
TEST(Headless, ScriptNumbersAreBoundedWithOneLine) {
  struct Case {
    const char* script;
    int status;
    double advancedMs;  // of virtual time, at least
    size_t lines;
  } cases[] = {
      {"wait 100\n", 0, 100, 0},
      {"wait 1e12\n", 0, 600000, 1},
      {"wait 71582788000\n", 0, 600000, 1},
      {"drag 1 2 3 4 1e300\n", 0, 600000, 1},
      {"tap 1e300 5\n", 2, 0, 2},
      {"tap -1e39 5\n", 2, 0, 2},
      {"wait -5\n", 2, 0, 1},
  };
  for (const auto& c : cases) {
    resetRuntime();
    std::vector<std::string> lines;
    Harness hs(90, 160);
    setLogSink([&](std::string_view l) { lines.emplace_back(l); });
    const double before = runtime().clock().nowMs();
    EXPECT_EQ(hs.runScriptText(c.script), c.status) << c.script;
    const double advanced = runtime().clock().nowMs() - before;
    EXPECT_GE(advanced + 1, c.advancedMs) << c.script;
    EXPECT_LE(advanced, c.advancedMs + 1000) << c.script;
    setLogSink(nullptr);
    EXPECT_EQ(lines.size(), c.lines) << c.script;
  }
  resetRuntime();
}
