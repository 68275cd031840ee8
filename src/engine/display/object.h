// The display tree: every visible thing is a DisplayObject; Groups hold children.
// Geometry follows the usual 2D-engine model: (x, y) is where the anchor point sits in the
// parent's coordinates; rotation (degrees, clockwise) and scale turn and size about it.
// Drawing is left to the renderer (engine/render); objects only describe themselves.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Group;
class Renderer;
struct TouchEvent;

struct Point {
  float x = 0, y = 0;
};

struct Rect {
  float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  float width() const { return xMax - xMin; }
  float height() const { return yMax - yMin; }
  // Grows the box to cover a point or another box.
  void include(Point p) {
    xMin = p.x < xMin ? p.x : xMin;
    yMin = p.y < yMin ? p.y : yMin;
    xMax = p.x > xMax ? p.x : xMax;
    yMax = p.y > yMax ? p.y : yMax;
  }
  void include(const Rect& r) {
    include(Point{r.xMin, r.yMin});
    include(Point{r.xMax, r.yMax});
  }
  static Rect at(Point p) { return {p.x, p.y, p.x, p.y}; }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;  // 0..1
};

// What reaches an object's listeners: a tap, a touch phase, or a named event dispatched on it
// ("onLoad", "enterPage" ...), with text fields and an optional payload.
struct ObjectEvent {
  std::string name;
  const TouchEvent* touch = nullptr;  // for "touch" and "tap"
  std::map<std::string, std::string> fields;
  std::any payload;

  ObjectEvent() = default;
  explicit ObjectEvent(std::string n) : name(std::move(n)) {}
  std::string get(const std::string& key, const std::string& fallback = {}) const;
};
// Returns true when it handled the event.
using ObjectListener = std::function<bool(const ObjectEvent&)>;
using ObjectListenerHandle = uint64_t;  // 0 is never a listener

enum class BlendMode { Normal, Add };
// "normal", "add" (and the platform names "multiply", "screen" read as normal); unknown: Normal.
BlendMode blendModeFromName(const std::string& name);

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
 public:
  virtual ~DisplayObject();

  // Transform and look. Setting any of these marks the screen for redraw.
  float x() const { return x_; }
  float y() const { return y_; }
  float rotation() const { return rotation_; }
  float xScale() const { return xScale_; }
  float yScale() const { return yScale_; }
  float alpha() const { return alpha_; }
  bool isVisible() const { return visible_; }
  float anchorX() const { return anchorX_; }
  float anchorY() const { return anchorY_; }
  BlendMode blendMode() const { return blend_; }
  void setX(float v);
  void setY(float v);
  void setPosition(float x, float y);
  void setRotation(float deg);
  void setXScale(float v);
  void setYScale(float v);
  void setScale(float sx, float sy);
  void setAlpha(float v);  // clamped to 0..1
  void setVisible(bool v);
  void setAnchorX(float v);
  void setAnchorY(float v);
  void setAnchor(float ax, float ay);
  void setBlendMode(BlendMode m);

  // Untransformed size of the object's own content (for a group: of its children's bounds).
  virtual float width() const = 0;
  virtual float height() const = 0;
  // Untransformed content box in the object's local coordinates (anchor point at 0,0).
  virtual Rect localBounds() const;

  // Tree.
  Group* parent() const { return parent_; }
  // Detaches from the parent; the object (and its subtree) is then "removed": its tweens
  // stop, its listeners go, and weak references to it expire once nothing else holds it.
  void removeSelf();
  bool isRemoved() const { return removed_; }
  void toFront();
  void toBack();

  // Coordinates. "Content" means the root stage's coordinates (logical content units).
  Point localToContent(float lx, float ly) const;
  Point contentToLocal(float cx, float cy) const;
  // Axis-aligned bounds of the transformed object in content coordinates.
  Rect contentBounds() const;

  // One listener model for taps, touches and named events. Every listener of the event's
  // name runs, in the order added (the tap or touch handler slot first); one that reports
  // the event handled only keeps a touch or tap from reaching the objects below. Removing
  // the object drops all its listeners. Safe to change while dispatching: a listener added
  // meanwhile waits for the next dispatch, a removed one is not called again.
  ObjectListenerHandle addEventListener(const std::string& name, ObjectListener fn);
  bool removeEventListener(ObjectListenerHandle h);
  // Every listener for every name, the tap and touch handler slots included.
  void removeAllListeners();
  bool hasEventListener(const std::string& name) const;
  // Runs every listener of e.name; true when one of them handled it.
  bool dispatchEvent(const ObjectEvent& e);
  bool dispatchEvent(const std::string& name) { return dispatchEvent(ObjectEvent(name)); }
  // A touch or tap through the same listeners ("touch" or "tap").
  bool dispatchTouch(const std::string& name, const TouchEvent& e);

  // The object's own touch and tap handler: one slot each, replaced by the next call, run
  // before the listeners added for "touch" and "tap".
  using TouchHandler = std::function<bool(const TouchEvent&)>;
  void setTouchHandler(TouchHandler h) { touch_ = std::move(h); }
  void setTapHandler(TouchHandler h) { tap_ = std::move(h); }
  const TouchHandler& touchHandler() const { return touch_; }
  const TouchHandler& tapHandler() const { return tap_; }
  // False: hit tests pass through the object (it still draws); for a group, through its
  // whole subtree.
  void setHitTestable(bool v) { hitTestable_ = v; }
  bool isHitTestable() const { return hitTestable_; }
  // Is a content-space point inside this object's shape (ignoring children)?
  virtual bool containsContentPoint(float cx, float cy) const;
  // True where the object clips its subtree away (a scroll view outside its box): nothing in
  // it can be touched at that content point.
  virtual bool clipsOut(float cx, float cy) const { return false; }

  // Free-form name for logs and tests.
  std::string name;

  // Tint multiplied into the object's colours (images, text); white leaves them as they are.
  const Color& tint() const { return tint_; }
  void setTint(Color c);

  // Called by the renderer with the accumulated parent alpha; draw children too.
  virtual void draw(Renderer& r, float parentAlpha) const = 0;

  // What partial redraws need to know. The box (local coordinates) covers every pixel the
  // object itself draws; objects that draw beyond their content box widen it.
  virtual Rect drawBounds() const { return localBounds(); }
  // Changes whenever the object's own drawing may change (every markDirty; its place, size and
  // angle are not part of it); objects that draw from another object's state fold that in.
  virtual uint64_t lookKey() const { return version_; }
  // Drawn as one copy of its draw box: unturned, a renderer that places copies at whole pixels
  // draws the same pixels while the box's whole-pixel place and size stay.
  virtual bool drawsAsOneCopy() const { return false; }
  // Changes when the object moves in the drawing order (to front or back, a new parent).
  uint64_t stackKey() const { return stack_; }
  // Unique for the program's run, unlike the address.
  uint64_t serial() const { return serial_; }
  // A group that shows its children only inside this box (local coordinates).
  virtual bool clipBox(Rect&) const { return false; }

  // Local → parent transform as a 2x3 matrix (a b c d tx ty): x' = a*x + c*y + tx.
  struct Matrix {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Matrix operator*(const Matrix& o) const;  // this ∘ o (apply o first)
    Point apply(float px, float py) const;
    Matrix inverted() const;
  };
  Matrix localMatrix() const;
  Matrix contentMatrix() const;  // local → content

 protected:
  DisplayObject();
  virtual void onRemoved() {}
  void markDirty() const;
  // Extra shift of the local origin (a group anchored on its children's bounds).
  virtual Point originShift() const { return {}; }

 private:
  friend class Group;
  float x_ = 0, y_ = 0, rotation_ = 0, xScale_ = 1, yScale_ = 1, alpha_ = 1;
  float anchorX_ = 0.5f, anchorY_ = 0.5f;
  bool visible_ = true, removed_ = false, hitTestable_ = true;
  BlendMode blend_ = BlendMode::Normal;
  Color tint_;
  Group* parent_ = nullptr;
  TouchHandler touch_, tap_;
  struct Listener {
    ObjectListenerHandle id;
    std::string name;
    std::shared_ptr<ObjectListener> fn;  // shared: a dispatch holds it while it runs
  };
  std::vector<Listener> listeners_;
  ObjectListenerHandle nextListener_ = 1;
  int dispatchDepth_ = 0;
  uint64_t serial_ = 0, stack_ = 0;
  mutable uint64_t version_ = 0;  // set by markDirty, which const layouts call
  void markRemovedRecursive();
  void markRestacked();
};

using ObjectPtr = std::shared_ptr<DisplayObject>;
using WeakObject = std::weak_ptr<DisplayObject>;

class Group : public DisplayObject {
 public:
  static std::shared_ptr<Group> create();
  ~Group() override;

  // Groups have no anchor by default: (x, y) is the origin of the children's coordinates.
  // With anchorChildren, the anchor refers to the children's bounding box instead.
  void setAnchorChildren(bool v);
  bool anchorChildren() const { return anchorChildren_; }

  // Inserting an object that has a parent moves it here. Inserting the group into itself
  // or into its own subtree prints one line and does nothing.
  void insert(ObjectPtr child);                // on top
  void insert(size_t index, ObjectPtr child);  // at a position (clamped)
  void remove(const ObjectPtr& child);
  size_t numChildren() const { return children_.size(); }
  const ObjectPtr& child(size_t i) const { return children_[i]; }
  const std::vector<ObjectPtr>& children() const { return children_; }
  int indexOf(const DisplayObject* child) const;

  float width() const override;
  float height() const override;
  Rect localBounds() const override;
  // Bounds of the children in the group's own coordinates.
  Rect childrenBounds() const;
  bool containsContentPoint(float cx, float cy) const override { return false; }
  void draw(Renderer& r, float parentAlpha) const override;

 protected:
  Group() = default;
  void onRemoved() override;
  Point originShift() const override;

 private:
  friend class DisplayObject;
  bool anchorChildren_ = false;
  std::vector<ObjectPtr> children_;
};

using GroupPtr = std::shared_ptr<Group>;

// The screen's redraw flag: any change to a visible object sets it; the loop clears it after
// drawing. Frames where nothing changed are not redrawn.
bool displayDirty();
void setDisplayDirty(bool v);

}  // namespace engine
