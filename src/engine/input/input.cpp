// Touch dispatch, focus, taps and keys; see input.h.
#include "engine/input/input.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/runtime/runtime.h"

namespace engine {
namespace {
// Turns pointer events into touch events for display objects. Input::touch keeps a record for each
// live touch id, gathers the objects under the point through collect, and offers them the event in
// that order until a handler returns true; an object that holds the focus gets the later phases
// alone. At lift a fresh hit list, compared with the one from the beginning, decides who may get a
// tap. Keys and typed text bypass the display tree and go out as runtime events.
bool collect(const ObjectPtr& o, float x, float y, std::vector<ObjectPtr>& out) {
  // Tested before the recursion, so one hidden or clipped group rules out everything it holds.
  if (!o->isVisible() || o->alpha() <= 0 || !o->isHitTestable() || o->clipsOut(x, y)) return false;
  if (auto* g = dynamic_cast<Group*>(o.get())) {
    bool any = false;
    // Copy: a group's children may change while we look (never during, but stay safe).
    const auto& kids = g->children();
    // Last child first, as that one counts as top-most. The call stands left of || so that it runs
    // even when any is already true; swapped, siblings beneath the first hit would be missed.
    for (size_t i = kids.size(); i-- > 0;) any = collect(kids[i], x, y, out) || any;
    // A group is listed only when a child was hit, so its empty areas receive nothing.
    if (any) out.push_back(o);
    return any;
  }
  if (!o->containsContentPoint(x, y)) return false;
  out.push_back(o);
  return true;
}

std::string fmt(const char* f, double a, double b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, a, b);
  return buf;
}

std::string describe(const DisplayObject* o) {
  return o && !o->name.empty() ? " on " + o->name : "";
}
}  // namespace

const char* touchPhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Cancelled:
      return "cancelled";
  }
  return "?";
}

GroupPtr Input::root() const { return root_ ? root_ : runtime().scenes().stage(); }

std::vector<ObjectPtr> Input::hitList(float x, float y) const {
  std::vector<ObjectPtr> out;
  if (GroupPtr r = root()) collect(r, x, y, out);
  return out;
}

ObjectPtr Input::hitTest(float x, float y) const {
  for (auto& o : hitList(x, y))
    if (!dynamic_cast<Group*>(o.get())) return o;
  return nullptr;
}

void Input::note(const std::string& line) const {
  if (observer_) observer_(line);
}

// The event is a copy, so the target set here does not reach the caller. The list holds strong
// references: an object that an earlier handler removed still exists and is skipped.
bool Input::dispatch(const std::vector<ObjectPtr>& targets, TouchEvent e) {
  for (const auto& o : targets) {
    if (o->isRemoved() || !o->hasEventListener("touch")) continue;
    e.target = o.get();
    if (o->dispatchTouch("touch", e)) return true;
  }
  return false;
}

void Input::touch(TouchPhase phase, float x, float y, int id) {
  TouchEvent e;
  e.phase = phase;
  e.x = x;
  e.y = y;
  e.id = id;
  e.time = runtime().clock().nowMs();

  auto it = touches_.find(id);
  if (phase == TouchPhase::Began) {
    if (it != touches_.end()) {
      // A began without an end (a lost button release): close the old touch first.
      touch(TouchPhase::Cancelled, x, y, id);
    }
    // emplace does not overwrite, so the recursive cancel above has to erase the old record first.
    it = touches_.emplace(id, Touch{x, y, 0, {}, {}}).first;
    if (beganWatcher_) {
      auto watcher = beganWatcher_;  // it may replace itself
      e.xStart = x;
      e.yStart = y;
      watcher(e);
      // The watcher may have cancelled or reset the touches, which leaves the old iterator
      // dangling.
      it = touches_.find(id);
      if (it == touches_.end()) return;
    }
  } else if (it == touches_.end()) {
    return;  // moves without a pressed button, or an end we never saw begin
  }
  // Not used once the handlers have run, since one of them may erase this record.
  Touch& t = it->second;
  e.xStart = t.xStart;
  e.yStart = t.yStart;
  // Keeps the farthest distance, not the last: a finger that moves 30 units away and comes back
  // still has 30 and makes no tap.
  t.maxDistance = std::max(t.maxDistance, std::hypot(x - t.xStart, y - t.yStart));
  note(std::string("touch ") + touchPhaseName(phase) + fmt(" %.1f %.1f", x, y) +
       " id=" + std::to_string(id));

  bool consumed = false;
  // The focus is a weak reference; if its object was destroyed or removed, the touch goes back to
  // the hit list.
  ObjectPtr focused = t.focus.lock();
  if (focused && !focused->isRemoved()) {
    consumed = dispatch({focused}, e) || true;  // a captured touch belongs to its object
  } else {
    t.focus.reset();
    const auto targets = hitList(x, y);
    if (phase == TouchPhase::Began)
      for (const auto& o : targets) t.beganOn.push_back(o);
    consumed = dispatch(targets, e);
  }
  if (!consumed && unhandled_) {
    e.target = nullptr;
    unhandled_(e);
  }

  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    // Handlers may have started a new touch with the same id; only end the one we hold.
    it = touches_.find(id);
    if (it != touches_.end()) {
      // Taken out of the map before the tap goes out, so a tap handler already finds the touch
      // ended. A distance of exactly kTapDistance still counts.
      Touch done = std::move(it->second);
      touches_.erase(it);
      if (phase == TouchPhase::Ended && done.maxDistance <= kTapDistance) tap(done, e);
    }
  }
}

// An object gets the tap only if it was under the point both at the beginning and at the lift; the
// others are passed over, and the first handler to return true ends the search.
void Input::tap(const Touch& t, TouchEvent e) {
  for (const auto& o : hitList(e.x, e.y)) {
    if (o->isRemoved() || !o->hasEventListener("tap")) continue;
    bool beganHere = false;
    for (const auto& w : t.beganOn)
      if (w.lock() == o) beganHere = true;
    if (!beganHere) continue;
    e.target = o.get();
    note("tap" + fmt(" %.1f %.1f", e.x, e.y) + describe(o.get()));
    if (o->dispatchTouch("tap", e)) return;
  }
}

// Works from a copied list because touch erases map entries. The cancel is reported at the
// starting point, the only position a record keeps.
void Input::cancelAll() {
  std::vector<std::pair<int, Point>> live;
  for (auto& [id, t] : touches_) live.push_back({id, {t.xStart, t.yStart}});
  for (auto& [id, p] : live) touch(TouchPhase::Cancelled, p.x, p.y, id);
}

bool Input::key(const std::string& name) {
  note("key " + name);
  if (auto guard = keyGuard_; guard && guard(name)) return true;  // a copy: it may remove itself
  return runtime().events().dispatchEvent(Event("key", {{"keyName", name}, {"phase", "down"}}));
}

bool Input::text(const std::string& utf8) {
  return runtime().events().dispatchEvent(Event("textInput", {{"text", utf8}}));
}

bool Input::editing(const std::string& composition, int start, int length) {
  return runtime().events().dispatchEvent(
      Event("textEditing", {{"text", composition},
                            {"start", std::to_string(start)},
                            {"length", std::to_string(length)}}));
}

void Input::setFocus(const ObjectPtr& object, int touchId) { setFocus(object.get(), touchId); }

// Ignored unless the touch is live, so a focus cannot be set ahead of its touch.
void Input::setFocus(DisplayObject* object, int touchId) {
  auto it = touches_.find(touchId);
  if (it == touches_.end()) return;
  if (object) {
    it->second.focus = object->weak_from_this();
  } else {
    it->second.focus.reset();
  }
}

DisplayObject* Input::focus(int touchId) const {
  auto it = touches_.find(touchId);
  if (it == touches_.end()) return nullptr;
  return it->second.focus.lock().get();
}

// Infinity survives the std::max in touch, so no later movement can make the touch a tap again.
void Input::cancelTap(int touchId) {
  auto it = touches_.find(touchId);
  if (it != touches_.end()) it->second.maxDistance = std::numeric_limits<float>::infinity();
}

void Input::reset() { touches_.clear(); }

Input& input() {
  static Input in;
  return in;
}

}  // namespace engine
