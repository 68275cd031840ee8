// The real desktop window under Xvfb: resized to portrait, square and landscape shapes and
// back, and through F11 twice, every screen built after a change lands exactly where the same
// screen built before the change is shown (the home screen, the level popup, the board).
// Skipped, with one line, where Xvfb is not installed.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/appidentity.h"
#include "app/globals.h"
#include "app/startup.h"
#include "engine/app/app.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/renderer.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"

namespace {

namespace fs = std::filesystem;

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir =
        dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

// An X server of our own for the length of the test program, with a window manager when one
// is installed (full screen is the window manager's business).
class Xvfb {
 public:
  static bool installed() { return onPath("Xvfb"); }
  // Starts it and waits until it names its display; false when it does not come up.
  bool start(const std::string& screen) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives a test program that was killed
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) return false;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (::poll(&p, 1, 10000) > 0) {
      char c;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    return true;
  }
  // Openbox on the server; true once it runs (it creates the file when it has started).
  bool startWindowManager(const std::string& readyFile) {
    if (!onPath("openbox")) return false;
    fs::remove(readyFile);
    wm_ = ::fork();
    if (wm_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::setenv("DISPLAY", display_.c_str(), 1);
      const std::string ready = "touch " + readyFile;
      ::execlp("openbox", "openbox", "--sm-disable", "--startup", ready.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 1000 && wm_ > 0 && !fs::exists(readyFile); ++i) ::usleep(10000);
    return wm_ > 0 && fs::exists(readyFile);
  }
  ~Xvfb() {
    for (pid_t pid : {wm_, pid_}) {
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }
  bool hasWindowManager() const { return wm_ > 0; }

 private:
  pid_t pid_ = -1, wm_ = -1;
  std::string display_;
};

// Stands between two screens: it removes the one before, as every screen of the app does, so
// nothing of it keeps running (and drawing random numbers) into the next build.
class Blank : public engine::Scene {
 public:
  void show(engine::Phase phase, const engine::SceneParams&) override {
    if (phase == engine::Phase::Will) engine::runtime().scenes().removePreviousScene();
  }
};

struct Shot {
  int w = 0, h = 0;
  std::vector<Uint32> pixels;
};

// How far two shots of one window size differ: the share of pixels whose colour moved by more
// than a little (resampling of captured pieces moves a few a little; a misplaced screen, most).
double differingShare(const Shot& a, const Shot& b) {
  if (a.w != b.w || a.h != b.h || a.pixels.empty()) return 1;
  size_t differing = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    const Uint32 p = a.pixels[i], q = b.pixels[i];
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff);
      if (d > 40 || d < -40) {
        ++differing;
        break;
      }
    }
  }
  return static_cast<double>(differing) / a.pixels.size();
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Xvfb::installed()) return;
    server = new Xvfb();
    if (!server->start("1600x1200x24")) return;
    fs::create_directories(FABULA_TEST_OUT);
    // A file of this program's own: the tests run side by side, each with its server.
    windowManager = server->startWindowManager(std::string(FABULA_TEST_OUT) + "/wm-ready-" +
                                               std::to_string(::getpid()));
    ::setenv("DISPLAY", server->display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  static void TearDownTestSuite() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    if (!Xvfb::installed())
      GTEST_SKIP() << "Xvfb is not installed: the real-window test is skipped";
    ASSERT_TRUE(server && !server->display().empty()) << "Xvfb did not start";
    out =
        fs::path(FABULA_TEST_OUT) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(out);
    fs::create_directories(out / "documents");
    engine::resetRuntime();
    engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
    engine::folders().setDocumentsDir((out / "documents").string());
    engine::folders().setTemporaryDir((out / "documents/tmp").string());
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
    engine::LaunchOptions options;
    options.deviceWidth = 1080, options.deviceHeight = 1920;
    app = std::make_unique<engine::App>(options, fabula::appIdentity());
    ASSERT_TRUE(app->init());
    ASSERT_TRUE(app->renderer() && !app->renderer()->isHeadless());
    engine::runtime().clock().setMode(engine::Clock::Mode::Virtual);
    mixer =
        std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); });
    engine::setMixer(mixer);
    ASSERT_TRUE(fabula::startup(fabula::StartupOptions{.seed = 7}));
    engine::runtime().scenes().registerScene<Blank>("blank");
    // Through the splash, whose own timer would otherwise change the scene in the middle.
    for (int i = 0; i < 300 && engine::runtime().scenes().getSceneName("current") != "choosepuzzle";
         ++i)
      frames(1);
    ASSERT_EQ(engine::runtime().scenes().getSceneName("current"), "choosepuzzle");
    deviceWindow = {app->renderer()->pixelWidth(), app->renderer()->pixelHeight()};
  }
  void TearDown() override {
    if (!app) return;
    fabula::shutdown();
    app.reset();
    engine::setMixer(nullptr);
    engine::setLogSink({});
    engine::resetRuntime();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) app->windowFrame();
  }
  std::pair<int, int> outputSize() const {
    return {app->renderer()->pixelWidth(), app->renderer()->pixelHeight()};
  }
  // Waits (without running frames) until the window has the size; the next frame takes it up.
  bool settleAt(std::pair<int, int> size) {
    for (int i = 0; i < 400 && outputSize() != size; ++i) {
      SDL_PumpEvents();
      SDL_Delay(5);
    }
    return outputSize() == size;
  }
  void resize(std::pair<int, int> size) {
    app->renderer()->setWindowSize(size.first, size.second);
    ASSERT_TRUE(settleAt(size)) << "the window did not take " << size.first << "x" << size.second;
  }
  // F11 as the keyboard sends it; the loop turns full screen on or off.
  void pressF11(std::pair<int, int> expected) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_F11;
    e.key.windowID = app->renderer()->windowId();
    SDL_PushEvent(&e);
    app->windowFrame();
    ASSERT_TRUE(settleAt(expected))
        << "F11 did not give " << expected.first << "x" << expected.second << " but "
        << outputSize().first << "x" << outputSize().second;
  }

  // The screens, each built from a blank scene with the random generator seeded, so two builds
  // differ only by the window they were built in. Returns the frames it ran.
  int build(const std::string& screen) {
    auto& scenes = engine::runtime().scenes();
    scenes.gotoScene("blank", engine::SceneOptions{.effect = "", .time = 0});
    frames(3);
    engine::seedRandom(11);
    if (screen == "puzzle") {
      engine::SceneParams p;
      p.set("puzzleId", 2);
      p.set("rows", 2);
      p.set("columns", 2);
      scenes.gotoScene("puzzlecreator", engine::SceneOptions{.effect = "", .time = 0, .params = p});
      return 30;
    }
    scenes.gotoScene("choosepuzzle", engine::SceneOptions{.effect = "", .time = 0});
    if (screen == "choosepuzzle") return 6;
    frames(3);
    engine::SceneParams p;
    p.set("puzzleId", 3);
    scenes.showOverlay("chooselevelpopup",
                       engine::SceneOptions{.effect = "", .time = 0, .params = p, .isModal = true});
    return 45;  // past the panel's entrance
  }
  Shot shot(const std::string& name) {
    engine::Renderer& r = *app->renderer();
    r.drawTree(*engine::runtime().scenes().stage());
    Shot s;
    s.w = r.pixelWidth(), s.h = r.pixelHeight();
    s.pixels = r.readPixels();
    r.present();
    if (SDL_Surface* png = SDL_CreateRGBSurfaceWithFormatFrom(s.pixels.data(), s.w, s.h, 32,
                                                              s.w * 4, SDL_PIXELFORMAT_ARGB8888)) {
      IMG_SavePNG(png, (out / (name + ".png")).string().c_str());
      SDL_FreeSurface(png);
    }
    return s;
  }
  // The screen built in the device-shaped window and then shown in the new shape, against the
  // same screen built after the change: they must be one picture.
  void compareAfter(const std::string& label, const std::function<void()>& change,
                    const std::function<void()>& changeBack) {
    for (const std::string screen : {"choosepuzzle", "chooselevelpopup", "puzzle"}) {
      SCOPED_TRACE(label + " " + screen);
      int n = build(screen);
      frames(n - 1);
      change();
      frames(1);
      const Shot before = shot(label + "-" + screen + "-builtbefore");
      n = build(screen);
      frames(n);
      const Shot after = shot(label + "-" + screen + "-builtafter");
      const double share = differingShare(before, after);
      EXPECT_LT(share, 0.001) << share * 100 << " % of the pixels differ";
      changeBack();
    }
  }

  static Xvfb* server;
  static bool windowManager;
  std::unique_ptr<engine::App> app;
  std::shared_ptr<engine::SimulatedMixer> mixer;
  std::vector<std::string> lines;
  std::pair<int, int> deviceWindow;
  fs::path out;
};

Xvfb* WindowTest::server = nullptr;
bool WindowTest::windowManager = false;

TEST_F(WindowTest, ScreensBuiltAfterAResizeLandWhereTheyDidBefore) {
  struct Shape {
    const char* name;
    std::pair<int, int> size;
  };
  for (const Shape& s : {Shape{"portrait", {600, 1000}}, Shape{"square", {800, 800}},
                         Shape{"landscape", {1200, 700}}, Shape{"back", deviceWindow}}) {
    compareAfter(
        s.name, [&] { resize(s.size); }, [&] { resize(deviceWindow); });
    if (HasFatalFailure()) return;
  }
  // A window taller than the device: the visible area's top edge, which items placed from the
  // device's top read, follows it.
  resize({500, 1100});
  frames(1);
  EXPECT_LT(fabula::gYOffset, -100);
  EXPECT_DOUBLE_EQ(fabula::gYOffset, engine::displayConfig().yOffset());
  resize(deviceWindow);
  frames(1);
  EXPECT_NEAR(fabula::gYOffset, 0, 1);
}

TEST_F(WindowTest, ScreensBuiltAfterF11LandWhereTheyDidBefore) {
  if (!windowManager)
    GTEST_SKIP() << "no window manager (openbox) to make the window full screen: skipped";
  const std::pair<int, int> full{1600, 1200};
  compareAfter(
      "fullscreen", [&] { pressF11(full); }, [&] { pressF11(deviceWindow); });
  if (HasFatalFailure()) return;
  compareAfter(
      "twice",
      [&] {
        pressF11(full);
        pressF11(deviceWindow);
      },
      [] {});
}

}  // namespace

TEST_F(WindowTest, TheWindowIsTitledAsTheAppSays) {
  EXPECT_EQ(fabula::appIdentity().title, "Fabula");
  EXPECT_STREQ(SDL_GetWindowTitle(SDL_GetWindowFromID(app->renderer()->windowId())), "Fabula");
}

namespace {
// Without a GPU device every OpenGL here would rasterise on the CPU: the window takes SDL's
// software renderer instead (half the memory, frames as fast).
TEST_F(WindowTest, WithoutAGpuDeviceTheWindowDrawsWithTheSoftwareRenderer) {
  std::error_code none;
  for (const auto& e : fs::directory_iterator("/dev/dri", none)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0)
      GTEST_SKIP() << "this machine has a GPU device (" << name << ")";
  }
  if (const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER); named && *named)
    GTEST_SKIP() << "a renderer is asked for by name: " << named;
  EXPECT_EQ(app->renderer()->backendName(), "software");
}
}  // namespace
