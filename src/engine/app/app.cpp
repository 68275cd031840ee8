// The window loop and the headless entry; see app.h.
#include "engine/app/app.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/runtime/runtime.h"
#include "engine/system/photos.h"
#include "engine/widget/textfield.h"

namespace engine {
namespace {
std::string noDisplayHint(const AppIdentity& app) {
  return "; start " + app.title + " from a desktop session, or use --headless";
}

bool videoDriverAskedFor() {
  const char* v = std::getenv("SDL_VIDEODRIVER");
  return v && *v;
}

// On a Unix desktop a window needs X11 or Wayland. Without either, SDL falls back to drivers
// that draw nowhere and the app would run unseen. A driver asked for by name is left to SDL.
bool desktopDisplayNamed() {
#if defined(__unix__) && !defined(__ANDROID__) && !defined(__APPLE__)
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return videoDriverAskedFor();
#else
  return true;
#endif
}

// SDL's last resorts when no real display answers.
bool driverShowsNothing(const char* driver) {
  const std::string d = driver ? driver : "";
  return d == "dummy" || d == "offscreen" || d == "evdev";
}
}  // namespace

App::App(LaunchOptions options, AppIdentity identity)
    : options_(std::move(options)), identity_(std::move(identity)) {
  launchOptions() = options_;
}

App::~App() {
  runtime().shutdown();
  harness_.reset();
  window_.reset();
}

Renderer* App::renderer() { return harness_ ? &harness_->renderer() : window_.get(); }

bool App::init() {
  if (!options_.ok) {
    // The console line said what was wrong; the usage says what would be right.
    std::fputs(LaunchOptions::usage(identity_).c_str(), stderr);
    return false;
  }
  if (options_.help || options_.version) return true;
  deviceWidth_ = options_.deviceWidth;
  deviceHeight_ = options_.deviceHeight;
  if (options_.headless) {
    if (!deviceWidth_) deviceWidth_ = 1080, deviceHeight_ = 1920;
    harness_ = std::make_unique<Harness>(deviceWidth_, deviceHeight_, options_.seed.value_or(1),
                                         options_.out, identity_.display);
    if (!harness_->ok()) return false;
  } else {
    if (!desktopDisplayNamed()) {
      log(std::string("No display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)") +
          noDisplayHint(identity_));
      return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      log(std::string("Cannot start the video system: ") + SDL_GetError());
      return false;
    }
    if (const char* driver = SDL_GetCurrentVideoDriver();
        !videoDriverAskedFor() && driverShowsNothing(driver)) {
      log(std::string("No display to open a window on (SDL's \"") + driver +
          "\" video driver shows nothing)" + noDisplayHint(identity_));
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      return false;
    }
    if (!deviceWidth_) deviceWidth_ = 540, deviceHeight_ = 960;
    // A window as shaped as the device, shrunk to fit the desktop.
    int w = deviceWidth_, h = deviceHeight_;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
      const float fit = std::min({1.f, usable.w * 0.9f / w, usable.h * 0.9f / h});
      w = std::max(160, static_cast<int>(w * fit));
      h = std::max(160, static_cast<int>(h * fit));
    }
    window_ = Renderer::createWindow(identity_.title, w, h, options_.fullscreen);
    if (!window_) return false;
    runtime().clock().setMode(Clock::Mode::Real);
    if (options_.seed) seedRandom(*options_.seed);
    // The device decides the content size and the "@2x" choice; the window only the view.
    displayConfig() = DisplayConfig::forDevice(deviceWidth_, deviceHeight_, identity_.display);
    textures().setPixelScale(displayConfig().pixelScale);
    fitToOutput();
  }
  return true;
}

void App::fitToOutput() {
  if (!window_) return;
  applyDisplayConfig(displayConfig().fittedTo(window_->pixelWidth(), window_->pixelHeight()));
  const DisplayConfig& c = displayConfig();
  window_->setView(c.pixelScale, c.screenOriginX, c.screenOriginY);
}

int App::run() {
  if (options_.help) {
    std::fputs(LaunchOptions::usage(identity_).c_str(), stdout);
    return 0;
  }
  if (options_.version) {
    std::printf("%s %s\n", identity_.program.c_str(), identity_.version.c_str());
    return 0;
  }
  if (harness_) {
    const int status = harness_->runScript(options_.script);
    log(status == 0 ? "Headless run finished"
                    : "Headless run finished with status " + std::to_string(status));
    return status;
  }
  if (!window_) return 1;
  return runWindow();
}

void App::pollEvents() {
  SDL_Event ev;
  const DisplayConfig& c = displayConfig();
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) fitToOutput();
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
          window_->invalidate();
          setDisplayDirty(true);
        }
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mouseDown_) {
          mouseDown_ = false;
          input().cancelAll();
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION: {
        // Touches arrive on their own; SDL's mouse copies of them would count twice.
        if ((ev.type == SDL_MOUSEMOTION ? ev.motion.which : ev.button.which) == SDL_TOUCH_MOUSEID)
          break;
        if (ev.type != SDL_MOUSEMOTION && ev.button.button != SDL_BUTTON_LEFT) break;
        // Window coordinates → output pixels (they differ on high-density screens); taken per
        // event, since a resize earlier in the same batch changes them.
        const int ww = window_->windowWidth(), wh = window_->windowHeight();
        const float kx = static_cast<float>(window_->pixelWidth()) / std::max(ww, 1);
        const float ky = static_cast<float>(window_->pixelHeight()) / std::max(wh, 1);
        const float mx = ev.type == SDL_MOUSEMOTION ? ev.motion.x : ev.button.x;
        const float my = ev.type == SDL_MOUSEMOTION ? ev.motion.y : ev.button.y;
        const Point p = c.pixelToContent(mx * kx, my * ky);
        if (ev.type == SDL_MOUSEBUTTONDOWN) {
          mouseDown_ = true;
          input().touch(TouchPhase::Began, p.x, p.y, 0);
        } else if (ev.type == SDL_MOUSEBUTTONUP) {
          if (mouseDown_) input().touch(TouchPhase::Ended, p.x, p.y, 0);
          mouseDown_ = false;
        } else if (mouseDown_) {
          input().touch(TouchPhase::Moved, p.x, p.y, 0);
        }
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        const Point p = c.pixelToContent(ev.tfinger.x * window_->pixelWidth(),
                                         ev.tfinger.y * window_->pixelHeight());
        const int id = 1 + static_cast<int>(ev.tfinger.fingerId & 0xffff);
        const TouchPhase ph = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                              : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
        input().touch(ph, p.x, p.y, id);
        break;
      }
      case SDL_DROPFILE:
        // A picture dropped on the window is how a desktop picks a photo.
        if (ev.drop.file) {
          photos().fileDropped(ev.drop.file);
          SDL_free(ev.drop.file);
        }
        break;
      case SDL_TEXTINPUT:
        input().text(ev.text.text);
        break;
      case SDL_TEXTEDITING:
        input().editing(ev.edit.text, ev.edit.start, ev.edit.length);
        break;
      case SDL_KEYDOWN: {
        const SDL_Keycode k = ev.key.keysym.sym;
        // Held editing keys repeat while a text field has the keyboard; other keys fire once.
        const bool editingKey =
            k == SDLK_BACKSPACE || k == SDLK_DELETE || k == SDLK_LEFT || k == SDLK_RIGHT;
        if (ev.key.repeat && !(editingKey && TextField::keyboardFocus())) break;
        if (k == SDLK_F11) {
          window_->setFullscreen(!window_->isFullscreen());
        } else if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) {
          input().key("back");
        } else {
          std::string name = SDL_GetKeyName(k);
          std::transform(name.begin(), name.end(), name.begin(),
                         [](unsigned char ch) { return std::tolower(ch); });
          if (!name.empty()) input().key(name);
        }
        break;
      }
      default:
        break;
    }
  }
}

void App::windowFrame() {
  if (!window_) return;
  frame(*this, work_);
}

void App::pollInput() {
  pollEvents();
  // A window manager may change the size without telling (or F11 may land between events):
  // the output's size decides, so the letterbox always matches what is on screen.
  const DisplayConfig& c = displayConfig();
  if (window_->pixelWidth() != c.pixelWidth || window_->pixelHeight() != c.pixelHeight)
    fitToOutput();
}

// Only when something changed: a screen at rest draws nothing.
void App::draw() {
  if (displayDirty()) {
    window_->drawFrame(*runtime().scenes().stage());
    setDisplayDirty(false);
  }
}

int App::runWindow() {
  const Uint64 freq = SDL_GetPerformanceFrequency();
  const double ticksPerFrame = freq * kFrameMs / 1000.0;
  double next = static_cast<double>(SDL_GetPerformanceCounter());
  setDisplayDirty(true);
  while (!quit_) {
    windowFrame();
    next += ticksPerFrame;
    const double now = static_cast<double>(SDL_GetPerformanceCounter());
    if (now > next + 3 * ticksPerFrame)
      next = now;  // fell far behind (a debugger, a slow disk): no catch-up burst
    if (next > now) SDL_Delay(static_cast<Uint32>((next - now) * 1000.0 / freq));
  }
  return 0;
}

}  // namespace engine
