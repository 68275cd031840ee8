// Per-frame listeners and named events with listeners. Both are safe to change while they
// dispatch: a listener added during a dispatch waits for the next one, a removed one is
// not called again.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/lifetime.h"

namespace engine {

using ListenerHandle = uint64_t;  // 0 is never a listener

struct FrameEvent {
  double time = 0;     // the frame time in ms
  double deltaMs = 0;  // length of this frame
  uint64_t frame = 0;  // frame number
};

using FrameFn = std::function<void(const FrameEvent&)>;

class FrameListeners {
 public:
  // With an owner, the listener goes away by itself once the owner is gone or removed.
  ListenerHandle add(FrameFn fn, Lifetime owner = {});
  bool remove(ListenerHandle h);
  bool contains(ListenerHandle h) const;
  void clear();
  size_t count() const;
  // Calls every listener in the order they were added.
  void dispatch(const FrameEvent& e);

 private:
  struct Entry {
    ListenerHandle id;
    std::shared_ptr<FrameFn> fn;  // shared, so a dispatch holds it without copying
    Lifetime owner;
    bool dead = false;
  };
  std::vector<Entry> entries_;
  ListenerHandle nextId_ = 1;
  int depth_ = 0;
};

// A named event: custom fields as text plus an optional payload of any type.
struct Event {
  std::string name;
  std::map<std::string, std::string> fields;
  std::any payload;

  Event() = default;
  explicit Event(std::string n) : name(std::move(n)) {}
  Event(std::string n, std::map<std::string, std::string> f)
      : name(std::move(n)), fields(std::move(f)) {}
  // The field's text, or `fallback` when absent.
  std::string get(const std::string& key, const std::string& fallback = {}) const;
  bool has(const std::string& key) const { return fields.count(key) != 0; }
};

// Returns true when it handled the event, which stops the dispatch there.
using EventFn = std::function<bool(const Event&)>;

class EventDispatcher {
 public:
  ListenerHandle addEventListener(const std::string& name, EventFn fn, Lifetime owner = {});
  bool removeEventListener(ListenerHandle h);
  // Removes every listener of that event name; returns how many.
  int removeEventListeners(const std::string& name);
  void removeAllListeners();
  bool hasEventListener(const std::string& name) const;

  // Calls the name's listeners in the order they were added until one returns true.
  // Returns whether one did.
  bool dispatchEvent(const Event& e);
  bool dispatchEvent(const std::string& name, Event e = {});

 private:
  struct Entry {
    ListenerHandle id;
    std::string name;
    std::shared_ptr<EventFn> fn;
    Lifetime owner;
    bool dead = false;
  };
  std::vector<Entry> entries_;
  ListenerHandle nextId_ = 1;
  int depth_ = 0;
};

}  // namespace engine
