// Transition specs, their curve names, and the named-event listeners of display objects.
#include "app/core/booksystem/sceneitem.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

namespace fabula {

engine::TweenProps TransitionSpec::props() const {
  engine::TweenProps p;
  p.x = x;
  p.y = y;
  p.xScale = xScale;
  p.yScale = yScale;
  p.rotation = rotation;
  p.alpha = alpha;
  return p;
}

engine::TweenOptions TransitionSpec::options() const {
  engine::TweenOptions o;
  if (time) o.time = *time;
  if (delay) o.delay = *delay;
  if (ease) o.ease = *ease;
  return o;
}

std::optional<engine::Ease> transitionEase(const std::string& name) {
  // The engine knows a few more curves; description files may use only these.
  static constexpr std::array<std::string_view, 16> kNames = {
      "easeIn",        "easeOut",        "easeInOut",        "easeOutIn",
      "easeInBack",    "easeOutBack",    "easeInOutBack",    "easeOutInBack",
      "easeInElastic", "easeOutElastic", "easeInOutElastic", "easeOutInElastic",
      "easeInBounce",  "easeOutBounce",  "easeInOutBounce",  "easeOutInBounce"};
  for (auto n : kNames)
    if (n == name) return engine::findEase(name);
  return std::nullopt;
}

namespace {

struct Listeners {
  engine::WeakObject object;
  std::shared_ptr<engine::EventDispatcher> events;  // shared: a dispatch holds it
};

std::unordered_map<const engine::DisplayObject*, Listeners>& registry() {
  static std::unordered_map<const engine::DisplayObject*, Listeners> r;
  return r;
}

bool stale(const Listeners& l) {
  auto o = l.object.lock();
  return !o || o->isRemoved();
}

// Forgets the listeners of objects that are gone, now and then, so the table stays small.
void sweep() {
  static size_t limit = 64;
  auto& r = registry();
  if (r.size() < limit) return;
  std::erase_if(r, [](const auto& kv) { return stale(kv.second); });
  limit = std::max<size_t>(64, r.size() * 2);
}

}  // namespace

engine::EventDispatcher& objectEvents(const engine::ObjectPtr& object) {
  static engine::EventDispatcher none;  // for a null object: listens to nothing real
  if (!object) {
    none.removeAllListeners();
    return none;
  }
  sweep();
  auto& entry = registry()[object.get()];
  // A new object may reuse the address of one that is gone.
  if (!entry.events || entry.object.lock() != object) {
    entry.object = object;
    entry.events = std::make_shared<engine::EventDispatcher>();
  }
  return *entry.events;
}

bool dispatchObjectEvent(const engine::ObjectPtr& object, const engine::Event& event) {
  if (!object) return false;
  auto it = registry().find(object.get());
  if (it == registry().end() || it->second.object.lock() != object) return false;
  if (object->isRemoved()) return false;
  auto events = it->second.events;
  return events->dispatchEvent(event);
}

void removeObjectListeners(const engine::ObjectPtr& object) {
  if (!object) return;
  auto it = registry().find(object.get());
  if (it != registry().end()) it->second.events->removeAllListeners();
}

}  // namespace fabula
