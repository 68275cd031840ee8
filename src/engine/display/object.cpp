// Display tree basics: transforms, coordinates, tree edits and the redraw flag.
// Kinds of objects (images, shapes, text) live in their own files; drawing is the renderer's.
#include "engine/display/object.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {
// One redraw flag shared by the whole tree: every visible change raises it, and only
// setDisplayDirty(false) lowers it. It starts true, so the first check already asks for a draw.
bool gDirty = true;
// One counter for serials and versions: a new object never repeats an old one's key.
uint64_t gStamp = 0;
constexpr float kPi = 3.14159265358979f;

// The upright box round all four transformed corners, because after a rotation or a negative scale
// any corner may be the outermost.
Rect transformBox(const DisplayObject::Matrix& m, const Rect& r) {
  const Point p[4] = {m.apply(r.xMin, r.yMin), m.apply(r.xMax, r.yMin), m.apply(r.xMin, r.yMax),
                      m.apply(r.xMax, r.yMax)};
  Rect out = Rect::at(p[0]);
  for (const Point& q : p) out.include(q);
  return out;
}
}  // namespace

bool displayDirty() { return gDirty; }
void setDisplayDirty(bool v) { gDirty = v; }

BlendMode blendModeFromName(const std::string& name) {
  return name == "add" ? BlendMode::Add : BlendMode::Normal;
}

// ---- Matrix ----

DisplayObject::Matrix DisplayObject::Matrix::operator*(const Matrix& o) const {
  // The product applies `o` first and this matrix second, so contentMatrix() puts the parent on
  // the left.
  Matrix m;
  m.a = a * o.a + c * o.b;
  m.b = b * o.a + d * o.b;
  m.c = a * o.c + c * o.d;
  m.d = b * o.c + d * o.d;
  m.tx = a * o.tx + c * o.ty + tx;
  m.ty = b * o.tx + d * o.ty + ty;
  return m;
}

Point DisplayObject::Matrix::apply(float px, float py) const {
  return {a * px + c * py + tx, b * px + d * py + ty};
}

DisplayObject::Matrix DisplayObject::Matrix::inverted() const {
  // For a localMatrix() the determinant is xScale × yScale whatever the rotation: 0.001 on both
  // axes gives 1e-6 and still inverts.
  const float det = a * d - b * c;
  Matrix m;
  // A zero-scaled object has no inverse; map everything far away so nothing hits it.
  if (std::fabs(det) < 1e-12f) {
    m.a = m.d = 0;
    m.tx = m.ty = 1e30f;
    return m;
  }
  m.a = d / det;
  m.b = -b / det;
  m.c = -c / det;
  m.d = a / det;
  // Uses the inverted a to d set just above, so it must follow them. With scale 2 and tx 10, m.a
  // is 0.5 and m.tx is -5: content 14 goes back to local 2.
  m.tx = -(m.a * tx + m.c * ty);
  m.ty = -(m.b * tx + m.d * ty);
  return m;
}

// ---- DisplayObject ----

DisplayObject::DisplayObject() : serial_(++gStamp) { markDirty(); }
DisplayObject::~DisplayObject() = default;

// For changes of look or content: raises the shared flag and also gives this object a new version,
// which the position, scale, rotation and anchor setters leave alone.
void DisplayObject::markDirty() const {
  gDirty = true;
  // The renderer compares versions, not flags: several renderers may look at one tree.
  version_ = ++gStamp;
}

// Stamps the object whose place among its siblings changed; the siblings that shift to make room
// keep their stamps.
void DisplayObject::markRestacked() {
  stack_ = ++gStamp;
  markDirty();
}

// Where and at what size or angle an object draws changes its matrix, which the renderer
// compares itself, not its look: a copy moving by less than a pixel may draw nothing new.
#define ENGINE_SETTER(fn, field)    \
  void DisplayObject::fn(float v) { \
    if (field == v) return;         \
    field = v;                      \
    gDirty = true;                  \
  }
ENGINE_SETTER(setX, x_)
ENGINE_SETTER(setY, y_)
ENGINE_SETTER(setRotation, rotation_)
ENGINE_SETTER(setXScale, xScale_)
ENGINE_SETTER(setYScale, yScale_)
ENGINE_SETTER(setAnchorX, anchorX_)
ENGINE_SETTER(setAnchorY, anchorY_)
#undef ENGINE_SETTER

void DisplayObject::setPosition(float x, float y) {
  setX(x);
  setY(y);
}
void DisplayObject::setScale(float sx, float sy) {
  setXScale(sx);
  setYScale(sy);
}
void DisplayObject::setAnchor(float ax, float ay) {
  setAnchorX(ax);
  setAnchorY(ay);
}
void DisplayObject::setAlpha(float v) {
  // NaN would pass through clamp and never equal the stored alpha, so each call would count as a
  // change. Clamping before the comparison also makes 1.5 on an opaque object a no-op.
  v = std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f);
  if (alpha_ == v) return;
  alpha_ = v;
  markDirty();
}
void DisplayObject::setVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  markDirty();
}
void DisplayObject::setBlendMode(BlendMode m) {
  if (blend_ == m) return;
  blend_ = m;
  markDirty();
}
void DisplayObject::setTint(Color c) {
  if (c.r == tint_.r && c.g == tint_.g && c.b == tint_.b && c.a == tint_.a) return;
  tint_ = c;
  markDirty();
}

// The anchor point is the local origin: a 100 × 40 object anchored at 0.5, 0.5 spans -50..50 by
// -20..20.
Rect DisplayObject::localBounds() const {
  const float w = width(), h = height();
  return {-anchorX_ * w, -anchorY_ * h, (1 - anchorX_) * w, (1 - anchorY_) * h};
}

// With a parent, Group::remove() does the unlinking and the marking; without one only the marking
// is left to do.
void DisplayObject::removeSelf() {
  if (parent_) {
    parent_->remove(shared_from_this());
  } else {
    markRemovedRecursive();
  }
}

// A group's onRemoved() carries this down the subtree. Children stay linked to their group, so
// Group::insert() can bring the whole branch back.
void DisplayObject::markRemovedRecursive() {
  removed_ = true;
  // Handlers often capture the object itself; dropping them breaks those cycles.
  removeAllListeners();
  onRemoved();
}

std::string ObjectEvent::get(const std::string& key, const std::string& fallback) const {
  auto it = fields.find(key);
  return it == fields.end() ? fallback : it->second;
}

ObjectListenerHandle DisplayObject::addEventListener(const std::string& name, ObjectListener fn) {
  if (removed_ || !fn) return 0;
  // The function sits behind a shared_ptr so that dispatchEvent() can hold it while this vector
  // grows or the entry is cleared.
  listeners_.push_back({nextListener_++, name, std::make_shared<ObjectListener>(std::move(fn))});
  return listeners_.back().id;
}

bool DisplayObject::removeEventListener(ObjectListenerHandle h) {
  for (auto& l : listeners_) {
    if (l.id == h && l.fn) {
      // Only emptied here: erasing during a dispatch would shift the entries its loop is indexing.
      // The outermost dispatch sweeps empty entries when it ends.
      l.fn = nullptr;
      if (dispatchDepth_ == 0) std::erase_if(listeners_, [](const Listener& x) { return !x.fn; });
      return true;
    }
  }
  return false;
}

void DisplayObject::removeAllListeners() {
  touch_ = nullptr;
  tap_ = nullptr;
  for (auto& l : listeners_) l.fn = nullptr;
  if (dispatchDepth_ == 0) listeners_.clear();
}

bool DisplayObject::hasEventListener(const std::string& name) const {
  if ((name == "touch" && touch_) || (name == "tap" && tap_)) return true;
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [&](const Listener& l) { return l.fn && l.name == name; });
}

bool DisplayObject::dispatchEvent(const ObjectEvent& e) {
  if (removed_) return false;
  // Keeps the object alive while its own listeners remove it.
  auto keep = weak_from_this().lock();
  bool handled = false;
  // Counts nested dispatches on this object, since a listener may dispatch again; only the
  // outermost one may erase entries.
  ++dispatchDepth_;
  const size_t n = listeners_.size();  // only those present at the start
  for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
    if (!listeners_[i].fn || listeners_[i].name != e.name) continue;
    // A second owner, so a listener that removes itself does not destroy the function while it is
    // running.
    auto fn = listeners_[i].fn;
    // A true result does not stop the loop; later listeners of that name still run.
    if ((*fn)(e)) handled = true;
  }
  if (--dispatchDepth_ == 0) std::erase_if(listeners_, [](const Listener& x) { return !x.fn; });
  return handled;
}

// The single touch or tap slot runs first, then the listeners of the same name, unless the slot's
// handler removed the object.
bool DisplayObject::dispatchTouch(const std::string& name, const TouchEvent& e) {
  if (removed_) return false;
  auto keep = weak_from_this().lock();
  bool handled = false;
  // A copy: the handler may replace itself or remove the object while it runs.
  if (TouchHandler slot = name == "tap" ? tap_ : name == "touch" ? touch_ : nullptr)
    handled = slot(e);
  if (removed_) return handled;
  ObjectEvent ev(name);
  // Points at the caller's event, so listeners must not keep it after they return.
  ev.touch = &e;
  // dispatchEvent() stands first because || would skip the listeners once the slot had returned
  // true.
  return dispatchEvent(ev) || handled;
}

void DisplayObject::toFront() {
  if (!parent_) return;
  auto& v = parent_->children_;
  auto it =
      std::find_if(v.begin(), v.end(), [this](const ObjectPtr& p) { return p.get() == this; });
  if (it == v.end() || it + 1 == v.end()) return;
  // Moves one object to the end, which is the front, and keeps the others in order: A B C D with B
  // becomes A C D B.
  std::rotate(it, it + 1, v.end());
  markRestacked();
}

void DisplayObject::toBack() {
  if (!parent_) return;
  auto& v = parent_->children_;
  auto it =
      std::find_if(v.begin(), v.end(), [this](const ObjectPtr& p) { return p.get() == this; });
  if (it == v.end() || it == v.begin()) return;
  // The mirror of toFront(): A B C D with C becomes C A B D.
  std::rotate(v.begin(), it, it + 1);
  markRestacked();
}

// Scales, then rotates (degrees), then moves. The origin shift goes through the same scale and
// rotation, so it is in local units.
DisplayObject::Matrix DisplayObject::localMatrix() const {
  const float rad = rotation_ * kPi / 180.f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  const Point shift = originShift();
  Matrix m;
  m.a = cs * xScale_;
  m.b = sn * xScale_;
  m.c = -sn * yScale_;
  m.d = cs * yScale_;
  m.tx = x_ + m.a * shift.x + m.c * shift.y;
  m.ty = y_ + m.b * shift.x + m.d * shift.y;
  return m;
}

DisplayObject::Matrix DisplayObject::contentMatrix() const {
  Matrix m = localMatrix();
  // Climbs to the root, each parent applied after what it holds: x 5 inside a group at x 10 with
  // scale 2 lands at 20.
  for (const Group* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
  return m;
}

Point DisplayObject::localToContent(float lx, float ly) const {
  return contentMatrix().apply(lx, ly);
}

Point DisplayObject::contentToLocal(float cx, float cy) const {
  return contentMatrix().inverted().apply(cx, cy);
}

Rect DisplayObject::contentBounds() const { return transformBox(contentMatrix(), localBounds()); }

// Tests in local space, so a rotated object is hit on its own rectangle and not on the larger
// contentBounds(). Edges count as inside.
bool DisplayObject::containsContentPoint(float cx, float cy) const {
  const Point p = contentToLocal(cx, cy);
  const Rect b = localBounds();
  return p.x >= b.xMin && p.x <= b.xMax && p.y >= b.yMin && p.y <= b.yMax;
}

// ---- Group ----

std::shared_ptr<Group> Group::create() { return std::shared_ptr<Group>(new Group()); }

Group::~Group() {
  // Children may have other owners and outlive the group; their raw parent pointer must not
  // dangle. They are not marked removed.
  for (auto& c : children_) c->parent_ = nullptr;
}

void Group::setAnchorChildren(bool v) {
  if (anchorChildren_ == v) return;
  anchorChildren_ = v;
  markDirty();
}

void Group::insert(ObjectPtr child) { insert(children_.size(), std::move(child)); }

void Group::insert(size_t index, ObjectPtr child) {
  if (!child) return;
  // Walks up from this group; a cycle would leave contentMatrix() climbing parents for ever.
  for (const DisplayObject* p = this; p; p = p->parent_) {
    if (p == child.get()) {
      log("Display: cannot insert a group into itself or into one of its children");
      return;
    }
  }
  if (child->parent_ == this) {
    // Moving within the same group: take it out first so the index means the final place.
    auto it = std::find(children_.begin(), children_.end(), child);
    children_.erase(it);
  } else if (child->parent_) {
    auto& old = child->parent_->children_;
    // Erased directly, not through remove(), so a reparented child keeps its listeners. The
    // unchecked find relies on parent_ and the parent's children_ always agreeing.
    old.erase(std::find(old.begin(), old.end(), child));
  }
  // Clamped after the erase: in A B C, insert(3, A) leaves B C, the index becomes 2 and the result
  // is B C A.
  index = std::min(index, children_.size());
  child->parent_ = this;
  if (child->removed_) {
    // Brought back: alive again (its old handlers stay gone).
    std::vector<DisplayObject*> stack{child.get()};
    while (!stack.empty()) {
      DisplayObject* o = stack.back();
      stack.pop_back();
      o->removed_ = false;
      if (auto* g = dynamic_cast<Group*>(o))
        for (auto& c : g->children_) stack.push_back(c.get());
    }
  }
  // Must come before the next line, which moves `child` away.
  child->markRestacked();
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
  markDirty();
}

void Group::remove(const ObjectPtr& child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  ObjectPtr keep = *it;  // the erase may drop the last owner
  children_.erase(it);
  keep->parent_ = nullptr;
  keep->markRemovedRecursive();
  markDirty();
}

int Group::indexOf(const DisplayObject* child) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == child) return static_cast<int>(i);
  return -1;
}

void Group::onRemoved() {
  for (auto& c : children_) c->markRemovedRecursive();
}

Rect Group::childrenBounds() const {
  bool any = false;
  Rect out;
  for (const auto& c : children_) {
    // Each child's box is taken into this group's space; a nested group measures its own children
    // in turn. Hidden children count too.
    const Rect b = transformBox(c->localMatrix(), c->localBounds());
    if (!any) {
      out = b;
      any = true;
    } else {
      out.include(b);
    }
  }
  return out;
}

// Width and height each walk the whole subtree; nothing is cached.
float Group::width() const { return childrenBounds().width(); }
float Group::height() const { return childrenBounds().height(); }
Rect Group::localBounds() const { return childrenBounds(); }

// Brings the anchor point of the children's box to the group's origin without moving any child.
// Children spanning 20..120 across with anchorX 0.5 give a shift of -70.
Point Group::originShift() const {
  if (!anchorChildren_) return {};
  const Rect b = childrenBounds();
  return {-(b.xMin + anchorX() * b.width()), -(b.yMin + anchorY() * b.height())};
}

void Group::draw(Renderer& r, float parentAlpha) const {
  r.drawGroup(*this, parentAlpha * alpha());
}

}  // namespace engine
