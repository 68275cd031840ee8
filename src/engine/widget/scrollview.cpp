// Scroll views: dragging, glides, bounces, programmatic scrolls and the scroll bar; see
// scrollview.h.
#include "engine/widget/scrollview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "engine/widget/clip.h"

namespace engine {
namespace {
constexpr double kSampleWindowMs = 100;  // finger speed is measured over the last 0.1 s
constexpr double kMaxSpeed = 5;          // units per ms
constexpr double kGlideStart = 0.1;      // slower releases just stop
constexpr double kGlideStop = 0.01;
constexpr double kSpring = 0.015;  // per ms: a bounce settles in about 0.4 s
constexpr float kRubber = 0.55f;   // how stiff the content is past an end
constexpr float kBarInset = 2;

// The finger's distance past an end → the content's, approaching the view's size but never
// reaching it, as on a phone.
float rubber(float over, float dim) {
  if (dim <= 0) return 0;
  const float a = std::fabs(over);
  const float shown = (1 - 1 / (a * kRubber / dim + 1)) * dim;
  return over < 0 ? -shown : shown;
}

float unrubber(float shown, float dim) {
  if (dim <= 0) return 0;
  const float a = std::min(std::fabs(shown), dim * 0.99f);
  const float over = (1 / (1 - a / dim) - 1) * dim / kRubber;
  return shown < 0 ? -over : over;
}

// The content position a finger at raw position `raw` gives, with the ends [lo, hi].
float elastic(float raw, float lo, float hi, float dim) {
  const float c = std::clamp(raw, lo, hi);
  return c + rubber(raw - c, dim);
}
}  // namespace

const char* scrollPhaseName(ScrollPhase p) {
  switch (p) {
    case ScrollPhase::Began:
      return "began";
    case ScrollPhase::Moved:
      return "moved";
    case ScrollPhase::Ended:
      return "ended";
  }
  return "?";
}

// ---- The scroll bar: three slices of a picture along the view's right edge ----

// One slice: a region of the picture in texture pixels, its size in content units, and whether
// the region holds it turned 90° clockwise (as packed sheets store some frames).
struct ScrollView::Slice {
  float x = 0, y = 0, w = 0, h = 0;
  float width = 0, height = 0;
  bool rotated = false;
  // Texture coordinates of the slice's point (u, v) in 0..1, pulled in half a texel at every
  // edge so that filtering never mixes a neighbouring frame in.
  Point uv(float u, float v, float texW, float texH) const {
    const float pw = rotated ? h : w, ph = rotated ? w : h;  // unturned size in pixels
    u = std::clamp(u, 0.5f / pw, 1 - 0.5f / pw);
    v = std::clamp(v, 0.5f / ph, 1 - 0.5f / ph);
    const float px = rotated ? x + (1 - v) * w : x + u * w;
    const float py = rotated ? y + u * h : y + v * h;
    return {px / texW, py / texH};
  }
};

class ScrollView::Bar : public DisplayObject {
 public:
  Bar(const ScrollView& view, TexturePtr tex, std::array<Slice, 3> slices)
      : view_(view), tex_(std::move(tex)), slices_(slices) {
    setAnchor(0, 0);
    setHitTestable(false);
  }
  float width() const override { return slices_[1].width; }
  float height() const override { return view_.h_; }
  Rect localBounds() const override { return {0, 0, width(), height()}; }
  // The bar follows the content's place and the scroll range, not setters of its own.
  uint64_t lookKey() const override {
    uint64_t k = DisplayObject::lookKey();
    for (float v : {view_.content_->y(), view_.minY(), view_.maxY(), view_.h_}) {
      uint32_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      k = k * 1000003u ^ bits;
    }
    return k;
  }

  void draw(Renderer& r, float parentAlpha) const override {
    if (!tex_) return;
    const float range = view_.maxY() - view_.minY();
    if (range <= 0.5f) return;  // everything fits: no bar
    const float y = view_.content_->y();
    const float capTop = slices_[0].height, capBottom = slices_[2].height, w = width();
    const float track = view_.h_ - 2 * kBarInset;
    if (track <= 0) return;
    float len = track * view_.h_ / (view_.h_ + range);
    const float over = y > view_.maxY()   ? y - view_.maxY()
                       : y < view_.minY() ? view_.minY() - y
                                          : 0;
    len = std::clamp(len - over, std::min(capTop + capBottom, track), track);
    const float f = std::clamp((view_.maxY() - y) / range, 0.f, 1.f);
    const float top = kBarInset + f * (track - len);
    const float shrink = std::min(1.f, len / std::max(capTop + capBottom, 1e-3f));

    if (!tex_->upload(r)) return;
    const auto m = r.pixelMatrix(*this);
    const float a = std::clamp(parentAlpha * alpha() * tint().a, 0.f, 1.f);
    const auto byte = colorByte;
    const Rgba8 col{byte(tint().r), byte(tint().g), byte(tint().b), byte(a)};
    const float texW = static_cast<float>(tex_->pixelWidth()),
                texH = static_cast<float>(tex_->pixelHeight());
    const float ys[4] = {top, top + capTop * shrink, top + len - capBottom * shrink, top + len};
    Vertex vert[12];
    int idx[18];
    int quads = 0;
    for (int s = 0; s < 3; ++s) {
      const float y0 = ys[s], y1 = ys[s + 1];
      if (slices_[s].rotated) continue;  // drawn below
      const Point p[4] = {m.apply(0, y0), m.apply(w, y0), m.apply(w, y1), m.apply(0, y1)};
      const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (int k = 0; k < 4; ++k)
        vert[4 * quads + k] = {
            {p[k].x, p[k].y}, col, slices_[s].uv(uv[k][0], uv[k][1], texW, texH)};
      const int base = 4 * quads;
      const int tri[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
      std::copy(tri, tri + 6, idx + 6 * quads);
      ++quads;
    }
    if (quads) r.drawTriangles(tex_.get(), vert, 4 * quads, idx, 6 * quads, BlendMode::Normal);
    // A frame stored turned: its region drawn turned back (the software renderer's shortcut for
    // rectangles would ignore a turn given only by texture coordinates).
    const float scale = std::hypot(m.a, m.b), angle = std::atan2(m.b, m.a) * 180.f / 3.14159265f;
    for (int s = 0; s < 3; ++s) {
      if (!slices_[s].rotated) continue;
      const Slice& sl = slices_[s];
      const float y0 = ys[s], y1 = ys[s + 1];
      const Point c = m.apply(w / 2, (y0 + y1) / 2);
      const float dw = (y1 - y0) * scale,
                  dh = w * scale;  // the region's size on screen before the turn
      const PixelRect src{static_cast<int>(sl.x), static_cast<int>(sl.y), static_cast<int>(sl.w),
                          static_cast<int>(sl.h)};
      r.drawRegion(*tex_, src, {c.x - dw / 2, c.y - dh / 2, dw, dh}, angle - 90, Flip::None, col,
                   BlendMode::Normal);
    }
  }

 private:
  const ScrollView& view_;
  TexturePtr tex_;
  std::array<Slice, 3> slices_;
};

namespace {
// The three slices of a picture cut in equal thirds, top to bottom.
bool slicesOfImage(const TexturePtr& tex, std::array<ScrollView::Slice, 3>& out) {
  if (!tex || tex->pixelHeight() < 3) return false;
  const float third = tex->pixelHeight() / 3.f;
  for (int i = 0; i < 3; ++i)
    out[i] = {0,    i * third, float(tex->pixelWidth()), third, tex->width(), tex->height() / 3,
              false};
  return true;
}

// Frames 1, 2 and 3 of a sheet.
bool slicesOfSheet(const ImageSheet& sheet, std::array<ScrollView::Slice, 3>& out) {
  if (!sheet.texture()) return false;
  for (int i = 0; i < 3; ++i) {
    const SheetFrame* f = sheet.frame(i + 1);
    if (!f || !f->valid || f->rw <= 0 || f->rh <= 0) {
      log("ScrollView: the scroll bar sheet needs three frames (top, middle, bottom); frame " +
          std::to_string(i + 1) + " is missing or unusable");
      return false;
    }
    out[i] = {f->rx,
              f->ry,
              f->rw,
              f->rh,
              f->trimW > 0 ? f->trimW : f->sourceW,
              f->trimH > 0 ? f->trimH : f->sourceH,
              f->rotated};
  }
  return true;
}
}  // namespace

// ---- Creation and content ----

std::shared_ptr<ScrollView> ScrollView::create(const ScrollViewOptions& o) {
  std::shared_ptr<ScrollView> v(new ScrollView());
  v->w_ = std::max(0.f, o.width);
  v->h_ = std::max(0.f, o.height);
  v->topPadding_ = o.topPadding;
  v->bottomPadding_ = o.bottomPadding;
  v->leftPadding_ = o.leftPadding;
  v->rightPadding_ = o.rightPadding;
  v->lockX_ = o.horizontalScrollDisabled;
  v->lockY_ = o.verticalScrollDisabled;
  v->friction_ = std::clamp(o.friction, 0.5, 0.99999);
  v->listener_ = o.listener;
  v->setAnchor(0, 0);

  // Touches on empty parts of the view land on this clear box, so that they reach the view.
  v->hitArea_ = Rectangle::create(v->w_, v->h_);
  v->hitArea_->setAnchor(0, 0);
  v->hitArea_->setFillColor({0, 0, 0, 0});
  v->content_ = Group::create();
  v->Group::insert(v->hitArea_);
  v->Group::insert(v->content_);
  if (!o.hideScrollBar) {
    std::array<Slice, 3> slices;
    TexturePtr tex;
    if (o.scrollBarSheet && slicesOfSheet(*o.scrollBarSheet, slices)) {
      tex = o.scrollBarSheet->texture();
    } else {
      tex = o.scrollBarTexture;
      if (!tex && !o.scrollBarImage.empty())
        tex = textures().load(joinPath(folders().resourceDir(), o.scrollBarImage));
      if (tex && !slicesOfImage(tex, slices)) {
        log("ScrollView: the scroll bar picture is too small to cut in three");
        tex.reset();
      }
    }
    if (tex) {
      v->bar_ = std::make_shared<Bar>(*v, tex, slices);
      v->bar_->setX(v->w_ - v->bar_->width() - kBarInset);
      v->Group::insert(v->bar_);
    }
  }
  ScrollView* raw = v.get();  // the handler lives in the view: no ownership cycle
  v->setTouchHandler([raw](const TouchEvent& e) { return raw->onTouch(e); });
  return v;
}

ScrollView::~ScrollView() = default;

void ScrollView::insert(ObjectPtr child) { content_->insert(std::move(child)); }
void ScrollView::insert(size_t index, ObjectPtr child) {
  content_->insert(index, std::move(child));
}
void ScrollView::remove(const ObjectPtr& child) { content_->remove(child); }

void ScrollView::onRemoved() {
  Group::onRemoved();
  // Gone from the screen: its touch, glide and scroll tween mean nothing any more.
  touchId_.reset();
  ax_ = {};
  ay_ = {};
  stopStepping();
  cancelScrollTween();
}

// ---- Geometry ----

void ScrollView::setScrollWidth(float w) {
  scrollW_ = std::max(0.f, w);
  markDirty();
}
void ScrollView::setScrollHeight(float h) {
  scrollH_ = std::max(0.f, h);
  markDirty();
}
float ScrollView::scrollWidth() const {
  if (scrollW_) return *scrollW_;
  return content_->numChildren() ? std::max(0.f, content_->childrenBounds().xMax) : 0.f;
}
float ScrollView::scrollHeight() const {
  if (scrollH_) return *scrollH_;
  return content_->numChildren() ? std::max(0.f, content_->childrenBounds().yMax) : 0.f;
}
float ScrollView::minX() const { return std::min(maxX(), w_ - scrollWidth() - rightPadding_); }
float ScrollView::minY() const { return std::min(maxY(), h_ - scrollHeight() - bottomPadding_); }

Point ScrollView::getContentPosition() const { return {content_->x(), content_->y()}; }

bool ScrollView::clipsOut(float cx, float cy) const {
  const Point p = contentToLocal(cx, cy);
  return p.x < 0 || p.y < 0 || p.x > w_ || p.y > h_;
}

void ScrollView::draw(Renderer& r, float parentAlpha) const {
  ClipScope clip(r, *this, {0, 0, w_, h_});
  if (clip.empty()) return;
  Group::draw(r, parentAlpha);
}

ScrollView* enclosingScrollView(const DisplayObject& o) {
  for (Group* p = o.parent(); p; p = p->parent())
    if (auto* v = dynamic_cast<ScrollView*>(p)) return v;
  return nullptr;
}

// ---- Position ----

void ScrollView::setContentPosition(float x, float y) {
  content_->setPosition(x, y);
  if (touchId_) {
    // Code moved the content under a finger: the finger goes on from the new place.
    startX_ = x;
    startY_ = y;
    samples_.clear();
    // lastX_/lastY_ stay the finger's; the drag's origin moves there.
    fingerX0_ = lastX_;
    fingerY0_ = lastY_;
  }
}

void ScrollView::cancelScrollTween() {
  if (scrollTween_) runtime().tweens().cancel(scrollTween_);
  scrollTween_ = 0;
}

void ScrollView::stopMotion() {
  cancelScrollTween();
  ax_ = {};
  ay_ = {};
  stopStepping();
}

bool ScrollView::isMoving() const {
  return ax_.motion != Motion::Idle || ay_.motion != Motion::Idle ||
         (scrollTween_ && runtime().tweens().isActive(scrollTween_));
}

void ScrollView::scrollToPosition(const ScrollToOptions& o) {
  stopMotion();
  const Point from = getContentPosition();
  const Point to{o.x.value_or(from.x), o.y.value_or(from.y)};
  if (!std::isfinite(to.x) || !std::isfinite(to.y)) {
    log("ScrollView: scrollToPosition ignored a position that is not a number");
    return;
  }
  if (!(o.time > 0)) {
    setContentPosition(to.x, to.y);
    if (o.onComplete) o.onComplete();
    return;
  }
  std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
  TweenProps p;
  p.from = 0;
  p.to = 1;
  p.set = [weak, from, to](double f) {
    if (auto v = weak.lock())
      v->setContentPosition(from.x + (to.x - from.x) * static_cast<float>(f),
                            from.y + (to.y - from.y) * static_cast<float>(f));
  };
  TweenOptions t;
  t.time = o.time;
  t.ease = o.ease ? o.ease : ease::outQuad;
  t.owner = Lifetime(weak);
  auto done = o.onComplete;
  t.onComplete = [weak, done]() {
    if (auto v = weak.lock()) v->scrollTween_ = 0;
    if (done) done();
  };
  scrollTween_ = runtime().tweens().to(nullptr, std::move(p), std::move(t));
}

TweenProps ScrollView::tweenX(double to) {
  std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
  TweenProps p;
  p.set = [weak](double v) {
    if (auto s = weak.lock()) s->setContentPosition(static_cast<float>(v), s->content_->y());
  };
  p.get = [weak]() -> double {
    auto s = weak.lock();
    return s ? s->content_->x() : 0.0;
  };
  p.to = to;
  return p;
}

TweenProps ScrollView::tweenY(double to) {
  std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
  TweenProps p;
  p.set = [weak](double v) {
    if (auto s = weak.lock()) s->setContentPosition(s->content_->x(), static_cast<float>(v));
  };
  p.get = [weak]() -> double {
    auto s = weak.lock();
    return s ? s->content_->y() : 0.0;
  };
  p.to = to;
  return p;
}

// ---- Touch ----

void ScrollView::notify(ScrollEvent e) {
  if (!listener_) return;
  e.target = this;
  auto fn = listener_;  // the listener may replace itself
  fn(e);
}

bool ScrollView::onTouch(const TouchEvent& e) {
  if (e.phase == TouchPhase::Began) {
    if (touchId_ && *touchId_ != e.id) return true;  // one finger scrolls; others are ignored
    // A finger that stops a moving list only stops it: it does not also tap what it lands on.
    if (isMoving()) input().cancelTap(e.id);
    input().setFocus(this, e.id);
    beginDrag(e);
    return true;
  }
  if (!touchId_ || *touchId_ != e.id) return true;
  if (e.phase == TouchPhase::Moved) {
    const float dx = e.x - fingerX0_, dy = e.y - fingerY0_;
    lastX_ = e.x;
    lastY_ = e.y;
    const float nx = lockX_ ? content_->x() : elastic(startX_ + dx, minX(), maxX(), w_);
    const float ny = lockY_ ? content_->y() : elastic(startY_ + dy, minY(), maxY(), h_);
    content_->setPosition(nx, ny);
    samples_.push_back({e.time, e.x, e.y});
    while (samples_.size() > 1 && e.time - samples_.front().t > kSampleWindowMs)
      samples_.pop_front();
    moved_ = true;
    ScrollEvent s;
    s.phase = ScrollPhase::Moved;
    s.x = e.x, s.y = e.y, s.xStart = dragStartX_, s.yStart = dragStartY_, s.id = e.id;
    notify(s);
    return true;
  }
  release(e);
  return true;
}

void ScrollView::beginDrag(const TouchEvent& e) {
  stopMotion();
  touchId_ = e.id;
  // Caught past an end (mid-bounce): carry on from where the content is shown, no jump.
  const Point p = getContentPosition();
  const float cx = std::clamp(p.x, minX(), maxX()), cy = std::clamp(p.y, minY(), maxY());
  startX_ = lockX_ ? p.x : cx + unrubber(p.x - cx, w_);
  startY_ = lockY_ ? p.y : cy + unrubber(p.y - cy, h_);
  fingerX0_ = lastX_ = dragStartX_ = e.x;
  fingerY0_ = lastY_ = dragStartY_ = e.y;
  moved_ = false;
  samples_.clear();
  samples_.push_back({e.time, e.x, e.y});
  ScrollEvent s;
  s.phase = ScrollPhase::Began;
  s.x = e.x, s.y = e.y, s.xStart = e.x, s.yStart = e.y, s.id = e.id;
  notify(s);
}

void ScrollView::takeFocus(const TouchEvent& e) {
  if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) return;
  if (isRemoved()) return;
  input().setFocus(this, e.id);
  beginDrag(e);
}

void ScrollView::release(const TouchEvent& e) {
  touchId_.reset();
  double vx = 0, vy = 0;
  if (e.phase == TouchPhase::Ended && moved_) {
    // Speed over the last 0.1 s of the finger; a finger held still before lifting gives none.
    for (const Sample& s : samples_) {
      const double dt = e.time - s.t;
      if (dt > 0 && dt <= kSampleWindowMs + 1e-6) {
        vx = (e.x - s.x) / dt;
        vy = (e.y - s.y) / dt;
        break;
      }
    }
  }
  samples_.clear();
  auto start = [&](Axis& a, double v, float pos, float lo, float hi) {
    a = {};
    if (pos > hi + 0.01f) {
      a.motion = Motion::Spring;
      a.target = hi;
    } else if (pos < lo - 0.01f) {
      a.motion = Motion::Spring;
      a.target = lo;
    } else if (std::fabs(v) >= kGlideStart) {
      a.motion = Motion::Glide;
      a.v = std::clamp(v, -kMaxSpeed, kMaxSpeed);
    }
  };
  const Point p = getContentPosition();
  if (!lockX_) start(ax_, vx, p.x, minX(), maxX());
  if (!lockY_) start(ay_, vy, p.y, minY(), maxY());
  if (ax_.motion != Motion::Idle || ay_.motion != Motion::Idle) ensureStepping();
  ScrollEvent s;
  s.phase = ScrollPhase::Ended;
  s.x = e.x, s.y = e.y, s.xStart = dragStartX_, s.yStart = dragStartY_, s.id = e.id;
  s.cancelled = e.phase == TouchPhase::Cancelled;
  notify(s);
}

// ---- Glides and bounces, frame by frame ----

void ScrollView::ensureStepping() {
  auto& fl = runtime().frameListeners();
  if (stepper_ && fl.contains(stepper_)) return;
  std::weak_ptr<ScrollView> weak = std::static_pointer_cast<ScrollView>(shared_from_this());
  stepper_ = fl.add(
      [weak](const FrameEvent& f) {
        if (auto v = weak.lock()) v->step(f.deltaMs);
      },
      Lifetime(weak));
}

void ScrollView::stopStepping() {
  if (stepper_) runtime().frameListeners().remove(stepper_);
  stepper_ = 0;
}

void ScrollView::step(double dt) {
  dt = std::clamp(dt, 0.0, 100.0);  // a stalled frame must not fling the content away
  const bool mx = stepAxis(ax_, true, dt);
  const bool my = stepAxis(ay_, false, dt);
  if (!mx && !my) stopStepping();
}

bool ScrollView::stepAxis(Axis& a, bool horizontal, double dt) {
  if (a.motion == Motion::Idle) return false;
  if (horizontal ? lockX_ : lockY_) {
    a = {};
    return false;
  }
  const float lo = horizontal ? minX() : minY(), hi = horizontal ? maxX() : maxY();
  double pos = horizontal ? content_->x() : content_->y();
  if (a.motion == Motion::Glide) {
    // Exact for a speed that decays by the friction every millisecond.
    const double k = std::pow(friction_, dt), lnf = std::log(friction_);
    pos += a.v * (k - 1) / lnf;
    a.v *= k;
    if (pos > hi || pos < lo) {
      a.motion = Motion::Spring;
      a.target = pos > hi ? hi : lo;
      ScrollEvent s;
      s.phase = ScrollPhase::Moved;
      s.limitReached = true;
      s.x = lastX_, s.y = lastY_, s.xStart = dragStartX_, s.yStart = dragStartY_;
      s.direction = horizontal ? (a.v < 0 ? "left" : "right") : (a.v < 0 ? "up" : "down");
      notify(s);
    } else if (std::fabs(a.v) < kGlideStop) {
      a = {};
    }
  } else {
    // A critically damped spring back to the end: no wobble, settles in about 0.4 s.
    const double d0 = pos - a.target, v0 = a.v, w = kSpring;
    const double e = std::exp(-w * dt);
    const double d = (d0 + (v0 + w * d0) * dt) * e;
    const double v = (v0 - w * (v0 + w * d0) * dt) * e;
    a.v = v;
    pos = a.target + d;
    if ((std::fabs(d) < 0.3 && std::fabs(v) < 0.02) || (d0 != 0 && (d > 0) != (d0 > 0))) {
      pos = a.target;
      a = {};
    }
  }
  if (horizontal) {
    content_->setX(static_cast<float>(pos));
  } else {
    content_->setY(static_cast<float>(pos));
  }
  return a.motion != Motion::Idle;
}

}  // namespace engine
