// Scene changes: requests wait in a queue and run one at a time in the frame's scene-change
// slot; each runs the lifecycle calls in a fixed order around its fade.
#include "engine/scene/manager.h"

#include <algorithm>

#include "engine/core/check.h"
#include "engine/core/log.h"

namespace engine {

namespace {
// An invisible full-screen catcher: every touch and tap that reaches it stops here.
class TouchBlocker : public DisplayObject {
 public:
  // Returning true reports the touch or tap as handled, so it goes no further to the views
  // beneath.
  TouchBlocker() {
    setTouchHandler([](const TouchEvent&) { return true; });
    setTapHandler([](const TouchEvent&) { return true; });
  }
  // The zero size and empty draw keep the catcher out of layout and picture; hit testing ignores
  // that size and accepts each point, so it needs no resizing to fit the screen.
  float width() const override { return 0; }
  float height() const override { return 0; }
  bool containsContentPoint(float, float) const override { return true; }
  void draw(Renderer&, float) const override {}
};

// Chooses the start function in start() and the branch in finish(), so a new kind needs a case in
// both switches.
enum class Kind { Goto, ShowOverlay, HideOverlay };

// None makes a change complete inside its start function, in the same frame; the other two keep a
// transition running across frames.
enum class Effect { None, Fade, CrossFade };

// An unknown name costs only the fade, not the scene change. The start functions ask only when the
// time is above zero, so at time 0 a wrong name is not even logged.
Effect effectFromName(const std::string& name) {
  if (name.empty() || name == "none") return Effect::None;
  if (name == "fade") return Effect::Fade;
  if (name == "crossFade") return Effect::CrossFade;
  log("[Scene Manager] - Unknown transition effect \"" + name + "\"; changing without one");
  return Effect::None;
}
}  // namespace

// A change waiting in queue_, owning its options until it runs. The name stays empty for
// HideOverlay, which acts on whichever overlay is up by then.
struct SceneManager::Request {
  Kind kind;
  std::string name;
  SceneOptions opts;
};

// The change now running. A side may be null: out for an overlay being shown or the very first
// scene, in for an overlay being hidden. The shared pointers keep both scenes alive until finish()
// is through with them.
struct SceneManager::Transition {
  Kind kind;
  ScenePtr out, in;
  Effect effect = Effect::None;
  double time = 0, start = 0;
  // Kept here because show Did needs them after the request itself is gone.
  SceneParams params;
  bool removeOut = false;  // removeScene asked for the leaving scene: destroy after hide Did
};

SceneManager::SceneManager(const Clock& clock) : clock_(clock) {
  stage_ = Group::create();
  stage_->name = "stage";
  scenesLayer_ = Group::create();
  scenesLayer_->name = "scenes";
  overlayLayer_ = Group::create();
  overlayLayer_->name = "overlay";
  modalBlocker_ = std::make_shared<TouchBlocker>();
  modalBlocker_->name = "modal blocker";
  modalBlocker_->setVisible(false);
  inputBlocker_ = std::make_shared<TouchBlocker>();
  inputBlocker_->name = "transition blocker";
  inputBlocker_->setVisible(false);
  stage_->insert(scenesLayer_);
  stage_->insert(overlayLayer_);
  // First into its layer, so overlay views inserted later lie above it and still get their own
  // touches.
  overlayLayer_->insert(modalBlocker_);
  systemLayer_ = Group::create();
  systemLayer_->name = "system";
  stage_->insert(systemLayer_);
  // Last into the stage, so during a fade it also holds touches meant for the system layer.
  stage_->insert(inputBlocker_);
}

SceneManager::~SceneManager() { removeAll(); }

// Registering a name again replaces its maker; a scene already alive under that name stays as it
// is until it is removed.
void SceneManager::registerScene(const std::string& name, SceneFactory factory) {
  FABULA_ASSERT(!name.empty() && factory, "a scene is registered under a name, with a maker");
  factories_[name] = std::move(factory);
}

// Only queues, so it can be called from inside a lifecycle callback. The name is checked here, but
// whether the scene is already current is checked in startGoto(), since requests ahead in the
// queue may change that.
void SceneManager::gotoScene(const std::string& name, SceneOptions opts) {
  if (!isRegistered(name)) {
    log("[Scene Manager] - Error: unknown scene: " + name);
    return;
  }
  queue_.push_back(std::make_unique<Request>(Request{Kind::Goto, name, std::move(opts)}));
}

void SceneManager::showOverlay(const std::string& name, SceneOptions opts) {
  if (!isRegistered(name)) {
    log("[Scene Manager] - Error: unknown scene: " + name);
    return;
  }
  queue_.push_back(std::make_unique<Request>(Request{Kind::ShowOverlay, name, std::move(opts)}));
}

void SceneManager::hideOverlay(const std::string& effect, double time) {
  SceneOptions opts;
  opts.effect = effect;
  opts.time = time;
  queue_.push_back(std::make_unique<Request>(Request{Kind::HideOverlay, {}, std::move(opts)}));
}

// Works from show Will because startGoto() has by then set both names. The previous scene is still
// the leaving one at that point, so removeScene() only marks it.
void SceneManager::removePreviousScene() {
  const std::string previous = getSceneName("previous");
  if (!previous.empty() && previous != getSceneName("current")) removeScene(previous);
}

// The leaving scene is tested first because it is also in scenes_: without that test it would be
// destroyed in the middle of its fade. Once finish() has taken the record, as in show Did, the
// scene is hidden and is destroyed at once.
void SceneManager::removeScene(const std::string& name) {
  if (name.empty()) return;
  if (transition_ && transition_->kind == Kind::Goto && transition_->out &&
      transition_->out->name_ == name) {
    transition_->removeOut = true;  // still fading out; goes once it is off screen
    return;
  }
  if (current_ && current_->name_ == name) {
    log("[Scene Manager] - The scene on screen cannot be removed: " + name);
    return;
  }
  if (overlay_ && overlay_->name_ == name) {
    log("[Scene Manager] - The overlay on screen cannot be removed, hide it instead: " + name);
    return;
  }
  auto it = scenes_.find(name);
  if (it == scenes_.end()) return;  // nothing to remove: it will be created anyway
  // An own pointer is needed: destroyScene() takes a reference and erases the map entry, which
  // would leave a reference into that entry dangling.
  ScenePtr s = it->second;
  destroyScene(s);
}

// Runs destroy but no hide calls. Dropping the transition first is also the signal for a start
// function whose callback led here: it finds its record gone and returns.
void SceneManager::removeAll() {
  queue_.clear();
  transition_.reset();
  if (overlay_) {
    // Moved out first, so lookups made from the overlay's destroy code no longer find it.
    ScenePtr o = std::move(overlay_);
    destroyScene(o);
  }
  current_.reset();
  // The newest first, like every other teardown.
  while (!scenes_.empty()) {
    auto newest = std::max_element(
        scenes_.begin(), scenes_.end(),
        [](const auto& a, const auto& b) { return a.second->created_ < b.second->created_; });
    ScenePtr s = newest->second;
    destroyScene(s);
  }
  previousName_.clear();
  modalBlocker_->setVisible(false);
  setBlocking(false);
}

// Overlays are not kept in scenes_, so they are looked up separately; if an overlay and a
// full-screen scene share a name, the overlay is returned.
ScenePtr SceneManager::getScene(const std::string& name) const {
  if (overlay_ && overlay_->name_ == name) return overlay_;
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second;
}

std::string SceneManager::getSceneName(std::string_view which) const {
  if (which == "current") return current_ ? current_->name_ : std::string();
  // Only a name: it stays set after that scene has been destroyed, so getScene() may return null
  // for it.
  if (which == "previous") return previousName_;
  if (which == "overlay") return overlay_ ? overlay_->name_ : std::string();
  FABULA_ASSERT(false, "getSceneName takes \"current\", \"previous\" or \"overlay\", not \"" +
                           std::string(which) + "\"");
  return {};
}

// Builds the scene completely before create() runs: name, hidden view in its layer and, for
// full-screen scenes, the map entry. Code in create() can therefore fill the view and find the
// scene by name. Returns null when there is no maker or it gives nothing.
ScenePtr SceneManager::make(const std::string& name, const SceneParams& params, bool overlay) {
  auto it = factories_.find(name);
  ScenePtr s = it == factories_.end() || !it->second ? nullptr : it->second();
  if (!s) {
    log("[Scene Manager] - Error: scene could not be made: " + name);
    return nullptr;
  }
  s->name_ = name;
  s->overlay_ = overlay;
  s->created_ = ++created_;
  s->view = Group::create();
  s->view->name = name;
  s->view->setVisible(false);
  if (overlay)
    overlayLayer_->insert(s->view);
  else
    scenesLayer_->insert(s->view);
  // Overlays stay out of the map, so each showing builds a new one and startGoto() cannot take one
  // for a hidden scene.
  if (!overlay) scenes_[name] = s;
  s->create(params);
  return s;
}

// The map entry goes before destroy() runs, so a lookup from there finds nothing. The view goes
// after it, so destroy code can still use it.
void SceneManager::destroyScene(const ScenePtr& s) {
  if (!s) return;
  ++destroyed_;
  auto it = scenes_.find(s->name_);
  // Comparing the pointers protects a full-screen scene that has the same name as the overlay
  // being destroyed.
  if (it != scenes_.end() && it->second == s) scenes_.erase(it);
  s->destroy();
  if (s->view) {
    s->view->removeSelf();
    s->view.reset();
  }
}

void SceneManager::setBlocking(bool on) { inputBlocker_->setVisible(on); }

// Takes the overlay away without a fade but with both hide phases, to clear the way for a new
// scene or overlay. The local pointer keeps the overlay alive through its own callbacks.
void SceneManager::hideOverlayNow() {
  if (!overlay_) return;
  ScenePtr o = overlay_;
  o->hide(Phase::Will);
  o->hide(Phase::Did);
  if (overlay_ == o) overlay_.reset();
  modalBlocker_->setVisible(false);
  destroyScene(o);
}

// Called only from step() when no transition is running, so the start functions may fill
// transition_ without checking it.
void SceneManager::start(Request& r) {
  switch (r.kind) {
    case Kind::Goto:
      startGoto(r);
      break;
    case Kind::ShowOverlay:
      startShowOverlay(r);
      break;
    case Kind::HideOverlay:
      startHideOverlay(r);
      break;
  }
}

void SceneManager::startGoto(Request& r) {
  if (current_ && current_->name_ == r.name) {
    log("[Scene Manager] - Already showing scene: " + r.name);
    return;
  }
  // Must come before the lookup below, as getScene() would return an overlay of the same name.
  hideOverlayNow();
  // A hidden scene is used again as it stands: create() is not called, and the new parameters
  // reach it through show().
  ScenePtr in = getScene(r.name);
  if (!in) in = make(r.name, r.opts.params, false);
  if (!in) return;
  // A reused view may lie below the leaving one, which would cover it during a crossFade.
  in->view->toFront();

  auto t = std::make_unique<Transition>();
  t->kind = Kind::Goto;
  t->out = current_;
  t->in = in;
  t->effect = r.opts.time > 0 ? effectFromName(r.opts.effect) : Effect::None;
  t->time = r.opts.time;
  t->start = clock_.nowMs();
  t->params = std::move(r.opts.params);
  // Both names change before the callbacks, so hide Will and show Will already see the new scene
  // as current.
  if (current_) previousName_ = current_->name_;
  current_ = in;
  transition_ = std::move(t);

  in->view->setAlpha(transition_->effect == Effect::None ? 1.f : 0.f);
  in->view->setVisible(true);
  if (transition_->effect != Effect::None) setBlocking(true);
  // Callbacks may queue requests or remove scenes; the transition record stays ours.
  Transition* tr = transition_.get();
  if (tr->out) tr->out->hide(Phase::Will);
  if (transition_.get() != tr) return;  // everything was torn down meanwhile
  tr->in->show(Phase::Will, tr->params);
  if (transition_.get() != tr) return;
  // Without an effect the Did calls follow at once, so the whole lifecycle runs within one step().
  if (tr->effect == Effect::None) finish();
}

// The scene below gets no hide or show calls; it stays current under the overlay.
void SceneManager::startShowOverlay(Request& r) {
  hideOverlayNow();
  ScenePtr o = make(r.name, r.opts.params, true);
  if (!o) return;
  overlay_ = o;
  // The modal catcher sits right under the overlay's view.
  modalBlocker_->setVisible(r.opts.isModal);
  modalBlocker_->toBack();

  auto t = std::make_unique<Transition>();
  t->kind = Kind::ShowOverlay;
  t->in = o;
  t->effect = r.opts.time > 0 ? effectFromName(r.opts.effect) : Effect::None;
  t->time = r.opts.time;
  t->start = clock_.nowMs();
  // Moved only now, because make() above still had to pass them to create().
  t->params = std::move(r.opts.params);
  transition_ = std::move(t);

  o->view->setAlpha(transition_->effect == Effect::None ? 1.f : 0.f);
  o->view->setVisible(true);
  if (transition_->effect != Effect::None) setBlocking(true);
  Transition* tr = transition_.get();
  tr->in->show(Phase::Will, tr->params);
  if (transition_.get() != tr) return;
  if (tr->effect == Effect::None) finish();
}

// With no overlay up the request is dropped silently. overlay_ stays set through the fade, so
// lookups find the overlay until finish() clears it.
void SceneManager::startHideOverlay(Request& r) {
  if (!overlay_) return;
  auto t = std::make_unique<Transition>();
  t->kind = Kind::HideOverlay;
  t->out = overlay_;
  t->effect = r.opts.time > 0 ? effectFromName(r.opts.effect) : Effect::None;
  t->time = r.opts.time;
  t->start = clock_.nowMs();
  transition_ = std::move(t);
  if (transition_->effect != Effect::None) setBlocking(true);
  Transition* tr = transition_.get();
  tr->out->hide(Phase::Will);
  if (transition_.get() != tr) return;
  if (tr->effect == Effect::None) finish();
}

// Needs a running transition. Progress comes from the clock, not from counting calls, so a slow
// frame jumps ahead rather than stretching the fade. The epsilon ends it on time when summed frame
// times fall a hair short.
void SceneManager::advance() {
  Transition& t = *transition_;
  const double elapsed = clock_.nowMs() - t.start;
  if (t.effect == Effect::None || elapsed + kTimeEpsilonMs >= t.time) {
    finish();
    return;
  }
  const double p = std::clamp(elapsed / t.time, 0.0, 1.0);
  auto set = [](const ScenePtr& s, double a) {
    if (s && s->view) s->view->setAlpha(static_cast<float>(a));
  };
  // With time 500, at 125 ms p is 0.25: fade gives out 0.5 and in 0, while crossFade gives 0.75
  // and 0.25. Overlays take the second branch even for "fade": having one side only, they use the
  // full time for it.
  if (t.kind == Kind::Goto && t.effect == Effect::Fade) {
    // Out over the first half, in over the second.
    set(t.out, p < 0.5 ? 1 - 2 * p : 0);
    set(t.in, p < 0.5 ? 0 : 2 * p - 1);
  } else {
    set(t.out, 1 - p);
    set(t.in, p);
  }
}

void SceneManager::finish() {
  // Take the record first: the Did calls may start the next change.
  std::unique_ptr<Transition> t = std::move(transition_);
  // Input opens before the Did calls.
  setBlocking(false);
  switch (t->kind) {
    case Kind::Goto: {
      if (t->out) {
        // Hidden before hide Did, which promises a scene off screen; alpha returns to 1 for its
        // next visit. The view is tested because a scene's destroy releases it.
        if (t->out->view) {
          t->out->view->setVisible(false);
          t->out->view->setAlpha(1);
        }
        t->out->hide(Phase::Did);
        // The old scene is destroyed before the new one gets show Did.
        if (t->removeOut) destroyScene(t->out);
      }
      if (t->in->view) t->in->view->setAlpha(1);
      t->in->show(Phase::Did, t->params);
      break;
    }
    case Kind::ShowOverlay:
      if (t->in->view) t->in->view->setAlpha(1);
      t->in->show(Phase::Did, t->params);
      break;
    case Kind::HideOverlay: {
      ScenePtr o = t->out;
      o->hide(Phase::Did);
      if (overlay_ == o) {
        overlay_.reset();
        modalBlocker_->setVisible(false);
      }
      destroyScene(o);
      break;
    }
  }
}

// Finishes or advances the running transition, then starts queued requests until one begins a
// fade. Changes without an effect complete at once, so several can run in one frame.
void SceneManager::step() {
  // A bound on changes per frame, so that two scenes sending each other back and forth at
  // once cannot hang the frame; the rest carries over to the next frame.
  int budget = 16;
  while (true) {
    if (transition_) {
      advance();
      if (transition_) break;
    }
    // Each request taken uses one of the 16, even one that is refused: with 17 instant changes
    // queued, the last waits for the next frame.
    if (queue_.empty() || budget-- <= 0) break;
    // Taken off the queue before it runs, since callbacks may add requests or clear the queue.
    std::unique_ptr<Request> r = std::move(queue_.front());
    queue_.pop_front();
    start(*r);
  }
}

}  // namespace engine
