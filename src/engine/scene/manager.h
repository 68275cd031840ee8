// The scene manager: one current full-screen scene and at most one overlay above it,
// changed with fades, each change running the scenes' lifecycle in a fixed order.
// Requests are queued and applied in the frame's scene-change slot, one transition at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/clock.h"
#include "engine/display/object.h"
#include "engine/scene/scene.h"

namespace engine {

using SceneFactory = std::function<ScenePtr()>;

struct SceneOptions {
  // "fade" (out, then in, half the time each), "crossFade" (both at once), or empty / "none".
  std::string effect{};
  double time = 500;  // ms, for the whole transition
  SceneParams params{};
  bool isModal = false;  // overlays: swallow every touch outside the overlay's content
};

class SceneManager {
 public:
  explicit SceneManager(const Clock& clock);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  void registerScene(const std::string& name, SceneFactory factory);
  template <class S>
  void registerScene(const std::string& name) {
    registerScene(name, [] { return std::make_shared<S>(); });
  }
  bool isRegistered(const std::string& name) const { return factories_.count(name) != 0; }

  // Lifecycle for A -> B: B created if missing (create with the params), A hide Will,
  // B show Will, the transition, A hide Did, B show Did. An overlay that is shown is
  // hidden first. Going to the current scene prints one line and changes nothing; to
  // rebuild a screen, pass through another scene that removes it.
  void gotoScene(const std::string& name, SceneOptions opts = {});
  // Overlay: created anew (create with the params), show Will, transition, show Did.
  // An overlay already shown is hidden first.
  void showOverlay(const std::string& name, SceneOptions opts = {});
  // Overlay hide Will, transition, hide Did, then it is destroyed. No overlay: nothing.
  void hideOverlay(const std::string& effect = {}, double time = 500);
  // Destroys a hidden scene so that it is created anew next time. A scene that is leaving
  // the screen is destroyed as soon as its hide Did has run. The scene on screen stays.
  void removeScene(const std::string& name);
  // The screens' convention in their show's will phase: drop the scene shown before, so that
  // it is built anew next time. Nothing when there is none or it is the one on screen.
  void removePreviousScene();
  void removeAll();  // every scene and the overlay, at once (shutdown, tests)

  // The live scene of that name (current, overlay or hidden), or null.
  ScenePtr getScene(const std::string& name) const;
  // "current", "previous" or "overlay"; empty when there is none.
  std::string getSceneName(std::string_view which) const;
  bool isTransitioning() const { return transition_ != nullptr; }
  // Scenes and overlays destroyed so far (their pictures and sounds let go with them).
  uint64_t destroyedCount() const { return destroyed_; }
  bool hasPending() const { return !queue_.empty(); }

  // Root of all scenes: the scenes' views, then the overlay (with its modal blocker), the
  // system layer, then the touch blocker that holds input while a transition runs.
  GroupPtr stage() const { return stage_; }
  // Above the scenes and the overlay (below the transition blocker): what the engine itself
  // shows over every screen, such as alerts. Scene changes never touch it.
  GroupPtr systemLayer() const { return systemLayer_; }

  // Applies queued changes and advances the running transition to the clock's time.
  void step();

 private:
  struct Request;
  struct Transition;
  void start(Request& r);
  void startGoto(Request& r);
  void startShowOverlay(Request& r);
  void startHideOverlay(Request& r);
  void advance();
  void finish();
  void hideOverlayNow();
  ScenePtr make(const std::string& name, const SceneParams& params, bool overlay);
  void destroyScene(const ScenePtr& s);
  void setBlocking(bool on);

  const Clock& clock_;
  std::map<std::string, SceneFactory> factories_;
  std::map<std::string, ScenePtr> scenes_;  // full-screen scenes alive (shown or hidden)
  uint64_t destroyed_ = 0;
  ScenePtr current_, overlay_;
  std::string previousName_;
  uint64_t created_ = 0;
  std::deque<std::unique_ptr<Request>> queue_;
  std::unique_ptr<Transition> transition_;
  GroupPtr stage_, scenesLayer_, overlayLayer_, systemLayer_;
  ObjectPtr modalBlocker_, inputBlocker_;
};

}  // namespace engine
