// Touch, tap and key input. Pointer events in content coordinates become touch events sent
// to the objects under the point, top-most first, until a handler consumes one; a touch can
// be captured by one object (focus). Keys go out as "key" events through the runtime.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/object.h"

namespace engine {

enum class TouchPhase { Began, Moved, Ended, Cancelled };
// "began", "moved", "ended", "cancelled".
const char* touchPhaseName(TouchPhase p);

struct TouchEvent {
  TouchPhase phase = TouchPhase::Began;
  float x = 0, y = 0;            // content coordinates
  float xStart = 0, yStart = 0;  // where the touch began
  int id = 0;                    // the mouse is touch 0
  double time = 0;               // runtime clock, ms
  // The object whose handler is being called (valid during the call only).
  DisplayObject* target = nullptr;
};

class Input {
 public:
  // Largest distance (content units) a finger may travel for the touch to count as a tap.
  static constexpr float kTapDistance = 10;

  // The tree hit tests start from; by default the scene manager's stage.
  void setRoot(GroupPtr root) { root_ = std::move(root); }
  GroupPtr root() const;

  // Feeds one pointer event in content coordinates.
  void touch(TouchPhase phase, float x, float y, int id = 0);
  // Ends every live touch with "cancelled" (window lost focus, screen change by the app).
  void cancelAll();
  // Sends a "key" event (fields "keyName" and "phase" = "down") through the runtime's events.
  // Returns whether a listener handled it.
  bool key(const std::string& name);
  // Sees every key before the "key" listeners; returning true stops it there (an alert on
  // screen takes the keys). One guard; nullptr removes it.
  void setKeyGuard(std::function<bool(const std::string&)> fn) { keyGuard_ = std::move(fn); }
  // Typed text as the keyboard or the input method committed it (UTF-8): a "textInput" event
  // with the field "text". The input method's composition in progress: a "textEditing" event
  // with "text", "start" (cursor) and "length" (selected characters). Both through the
  // runtime's events; they return whether a listener handled them.
  bool text(const std::string& utf8);
  bool editing(const std::string& composition, int start, int length);
  // Called for every touch that begins, before any object sees it (text fields end editing
  // on a touch elsewhere). One watcher; nullptr removes it.
  void setBeganWatcher(std::function<void(const TouchEvent&)> fn) { beganWatcher_ = std::move(fn); }

  // Later phases of this touch go to `object` only; nullptr releases it.
  void setFocus(const ObjectPtr& object, int touchId = 0);
  void setFocus(DisplayObject* object, int touchId = 0);
  DisplayObject* focus(int touchId = 0) const;
  // This touch will not count as a tap when it lifts (it stopped a scroll view's glide).
  void cancelTap(int touchId = 0);

  // Objects under the point that can receive touches, in dispatch order: top-most first,
  // a group after the children it holds there.
  std::vector<ObjectPtr> hitList(float x, float y) const;
  // Top-most leaf object under the point (or null).
  ObjectPtr hitTest(float x, float y) const;

  // Called with touches no object consumed (swipes on empty space, debugging).
  void setUnhandledTouchHandler(std::function<void(const TouchEvent&)> fn) {
    unhandled_ = std::move(fn);
  }
  // One line per touch, tap and key, for the headless event log.
  void setObserver(std::function<void(const std::string&)> fn) { observer_ = std::move(fn); }

  size_t liveTouches() const { return touches_.size(); }
  // Forgets every touch and focus without telling anyone (tests, restarts).
  void reset();

 private:
  struct Touch {
    float xStart = 0, yStart = 0, maxDistance = 0;
    WeakObject focus;
    std::vector<WeakObject> beganOn;  // objects under the point when it began (for taps)
  };
  bool dispatch(const std::vector<ObjectPtr>& targets, TouchEvent e);
  void tap(const Touch& t, TouchEvent e);
  void note(const std::string& line) const;

  GroupPtr root_;
  std::map<int, Touch> touches_;
  std::function<void(const TouchEvent&)> unhandled_, beganWatcher_;
  std::function<void(const std::string&)> observer_;
  std::function<bool(const std::string&)> keyGuard_;
};

Input& input();

}  // namespace engine
