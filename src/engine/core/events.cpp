// Per-frame listeners and named-event dispatch, both tolerant of changes mid-dispatch.
#include "engine/core/events.h"

#include <algorithm>

namespace engine {

namespace {
template <class V>
void sweepDead(V& v) {
  v.erase(std::remove_if(v.begin(), v.end(), [](const auto& e) { return e.dead; }), v.end());
}
// Marks the live entry with that handle dead; swept at once unless a dispatch is running.
template <class V>
bool removeById(V& v, ListenerHandle h, int depth) {
  for (auto& e : v) {
    if (e.id == h && !e.dead) {
      e.dead = true;
      e.fn = nullptr;
      if (depth == 0) sweepDead(v);
      return true;
    }
  }
  return false;
}
}  // namespace

ListenerHandle FrameListeners::add(FrameFn fn, Lifetime owner) {
  entries_.push_back({nextId_++, std::make_shared<FrameFn>(std::move(fn)), std::move(owner)});
  return entries_.back().id;
}

bool FrameListeners::remove(ListenerHandle h) { return removeById(entries_, h, depth_); }

bool FrameListeners::contains(ListenerHandle h) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [h](const Entry& e) { return e.id == h && !e.dead; });
}

void FrameListeners::clear() {
  for (auto& e : entries_) {
    e.dead = true;
    e.fn = nullptr;
  }
  if (depth_ == 0) entries_.clear();
}

size_t FrameListeners::count() const {
  return std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; });
}

void FrameListeners::dispatch(const FrameEvent& ev) {
  ++depth_;
  // Only the listeners present at the start; index-based because the vector may grow.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    if (entries_[i].dead) continue;
    if (!entries_[i].owner.alive()) {
      entries_[i].dead = true;
      entries_[i].fn = nullptr;
      continue;
    }
    auto fn = entries_[i].fn;  // survives the listener removing itself
    if (fn && *fn) (*fn)(ev);
  }
  if (--depth_ == 0) sweepDead(entries_);
}

std::string Event::get(const std::string& key, const std::string& fallback) const {
  auto it = fields.find(key);
  return it == fields.end() ? fallback : it->second;
}

ListenerHandle EventDispatcher::addEventListener(const std::string& name, EventFn fn,
                                                 Lifetime owner) {
  // Listeners whose owner is gone would only be dropped when their event next comes, and
  // some (a window resize) seldom come: each screen built would leave its own behind.
  if (depth_ == 0)
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return e.dead || !e.owner.alive(); }),
                   entries_.end());
  entries_.push_back({nextId_++, name, std::make_shared<EventFn>(std::move(fn)), std::move(owner)});
  return entries_.back().id;
}

bool EventDispatcher::removeEventListener(ListenerHandle h) {
  return removeById(entries_, h, depth_);
}

int EventDispatcher::removeEventListeners(const std::string& name) {
  int n = 0;
  for (auto& e : entries_) {
    if (!e.dead && e.name == name) {
      e.dead = true;
      e.fn = nullptr;
      ++n;
    }
  }
  if (depth_ == 0) sweepDead(entries_);
  return n;
}

void EventDispatcher::removeAllListeners() {
  for (auto& e : entries_) {
    e.dead = true;
    e.fn = nullptr;
  }
  if (depth_ == 0) entries_.clear();
}

bool EventDispatcher::hasEventListener(const std::string& name) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return !e.dead && e.name == name && e.owner.alive(); });
}

bool EventDispatcher::dispatchEvent(const Event& ev) {
  ++depth_;
  bool handled = false;
  const size_t n = entries_.size();
  for (size_t i = 0; i < n && !handled; ++i) {
    if (entries_[i].dead || entries_[i].name != ev.name) continue;
    if (!entries_[i].owner.alive()) {
      entries_[i].dead = true;
      entries_[i].fn = nullptr;
      continue;
    }
    auto fn = entries_[i].fn;
    handled = fn && *fn && (*fn)(ev);
  }
  if (--depth_ == 0) sweepDead(entries_);
  return handled;
}

bool EventDispatcher::dispatchEvent(const std::string& name, Event e) {
  e.name = name;
  return dispatchEvent(e);
}

}  // namespace engine
