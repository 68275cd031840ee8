// Scroll views: a clipped window onto a larger content group that the finger drags, with
// momentum after a flick and an elastic bounce at the ends, like a phone's lists. It scrolls
// on code's request too (at once or animated), draws an optional scroll bar, and can take over
// a touch that began on one of its children. What the content is stays with the caller.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/events.h"
#include "engine/display/imagesheet.h"
#include "engine/display/object.h"
#include "engine/input/input.h"
#include "engine/render/texture.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"

namespace engine {

class ScrollView;
class Rectangle;

enum class ScrollPhase { Began, Moved, Ended };
// "began", "moved", "ended".
const char* scrollPhaseName(ScrollPhase p);

// What the scroll view's listener hears: the finger's phases on the view (also for a touch
// taken over from a child), and one "moved" with limitReached when a glide meets an end.
// The view takes every touch that reaches it, whatever the listener returns.
struct ScrollEvent {
  ScrollPhase phase = ScrollPhase::Began;
  float x = 0, y = 0;            // the touch, content coordinates (the last one for a glide)
  float xStart = 0, yStart = 0;  // where the view's part of the touch began
  int id = 0;
  bool cancelled = false;     // "ended" because the touch was cancelled, not lifted
  bool limitReached = false;  // a glide met an end of the content
  std::string
      direction;  // with limitReached: "up", "down", "left" or "right" (how the content moved)
  ScrollView* target = nullptr;
};

struct ScrollViewOptions {
  float width = 0, height = 0;
  bool horizontalScrollDisabled = false, verticalScrollDisabled = false;
  // At the ends the content rests this far inside the view's edges.
  float topPadding = 0, bottomPadding = 0, leftPadding = 0, rightPadding = 0;
  // The scroll bar: an image sheet whose frames 1, 2 and 3 are the top cap, the middle
  // (stretched to the bar's length) and the bottom cap; or a picture (a file in the resource
  // folder, or a ready texture) holding those three as equal thirds stacked top to bottom.
  // The sheet wins, then the texture. None: no bar.
  ImageSheetPtr scrollBarSheet;
  std::string scrollBarImage;
  TexturePtr scrollBarTexture;
  bool hideScrollBar = false;
  // How much of its speed a glide keeps per millisecond (0.997 keeps 37 % after a third of a
  // second).
  double friction = 0.997;
  std::function<bool(const ScrollEvent&)> listener;
};

// A programmatic scroll. x and y are content positions (see getContentPosition); an absent one
// stays. They are not limited to the ends: code may place the content anywhere.
struct ScrollToOptions {
  std::optional<float> x{}, y{};
  double time = 0;  // ms; 0 moves at once and calls onComplete before returning
  Ease ease = ease::outQuad;
  std::function<void()> onComplete{};
};

class ScrollView : public Group {
 public:
  // The view's origin is its top-left corner (anchor 0, 0); other anchors refer to its box.
  static std::shared_ptr<ScrollView> create(const ScrollViewOptions& options);
  ~ScrollView() override;

  // Children go into the scrolling content, in its coordinates (0, 0 is the content's
  // top-left corner). The view's own parts (hit area, content group, bar) are its children.
  void insert(ObjectPtr child);
  void insert(size_t index, ObjectPtr child);
  void remove(const ObjectPtr& child);
  const GroupPtr& content() const { return content_; }

  // Where the content's origin sits in the view: (0, 0) at creation, y falling as the content
  // moves up. Dragged to the top it rests at topPadding, to the bottom at
  // height − scrollHeight − bottomPadding (the same across for x).
  Point getContentPosition() const;
  void scrollToPosition(const ScrollToOptions& options);
  // Stops any glide, bounce or programmatic scroll where it is (no completion runs).
  void stopMotion();
  bool isMoving() const;

  // The content's size. Until set, the extent of the content's children from its origin.
  void setScrollWidth(float w);
  void setScrollHeight(float h);
  float scrollWidth() const;
  float scrollHeight() const;

  void setListener(std::function<bool(const ScrollEvent&)> fn) { listener_ = std::move(fn); }
  void setHorizontalScrollDisabled(bool v) { lockX_ = v; }
  void setVerticalScrollDisabled(bool v) { lockY_ = v; }
  // 1 for each axis the finger scrolls, 0 for a locked one.
  Point scrollableAxes() const { return {lockX_ ? 0.f : 1.f, lockY_ ? 0.f : 1.f}; }

  // A child's touch handler calls this to give the current touch to the view, which scrolls
  // from this point on; the child hears nothing more of that touch.
  void takeFocus(const TouchEvent& event);

  // The scroll position as a tween channel: tweens().to(nullptr, view->tweenY(target)).
  TweenProps tweenX(double to);
  TweenProps tweenY(double to);

  float width() const override { return w_; }
  float height() const override { return h_; }
  Rect localBounds() const override { return {0, 0, w_, h_}; }
  bool clipsOut(float cx, float cy) const override;
  void draw(Renderer& r, float parentAlpha) const override;
  bool clipBox(Rect& box) const override {
    box = {0, 0, w_, h_};
    return true;
  }

 protected:
  Point originShift() const override { return {-anchorX() * w_, -anchorY() * h_}; }
  void onRemoved() override;

 private:
  class Bar;

 public:
  struct Slice;

 private:
  enum class Motion { Idle, Glide, Spring };
  struct Axis {
    Motion motion = Motion::Idle;
    double v = 0;       // units per ms
    double target = 0;  // the end a spring returns to
  };
  struct Sample {
    double t;
    float x, y;
  };

  ScrollView() = default;
  bool onTouch(const TouchEvent& e);
  void beginDrag(const TouchEvent& e);
  void release(const TouchEvent& e);
  void dragBy(float dx, float dy);
  void step(double dtMs);
  bool stepAxis(Axis& a, bool horizontal, double dt);
  void ensureStepping();
  void stopStepping();
  void cancelScrollTween();
  void setContentPosition(float x, float y);
  void notify(ScrollEvent e);
  float minX() const;
  float maxX() const { return leftPadding_; }
  float minY() const;
  float maxY() const { return topPadding_; }

  float w_ = 0, h_ = 0;
  float topPadding_ = 0, bottomPadding_ = 0, leftPadding_ = 0, rightPadding_ = 0;
  bool lockX_ = false, lockY_ = false;
  double friction_ = 0.997;
  std::optional<float> scrollW_, scrollH_;
  std::function<bool(const ScrollEvent&)> listener_;

  std::shared_ptr<Rectangle> hitArea_;
  GroupPtr content_;
  std::shared_ptr<Bar> bar_;

  // The finger that drags the content, if any.
  std::optional<int> touchId_;
  float lastX_ = 0, lastY_ = 0;            // the finger now
  float fingerX0_ = 0, fingerY0_ = 0;      // the finger where the content was at startX_/startY_
  float startX_ = 0, startY_ = 0;          // the content's unbounded position at that point
  float dragStartX_ = 0, dragStartY_ = 0;  // where the view's part of the touch began
  bool moved_ = false;
  std::deque<Sample> samples_;

  Axis ax_, ay_;
  ListenerHandle stepper_ = 0;
  TweenHandle scrollTween_ = 0;
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

// The nearest scroll view that holds this object (or nothing).
ScrollView* enclosingScrollView(const DisplayObject& o);

}  // namespace engine
