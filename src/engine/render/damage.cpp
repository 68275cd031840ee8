// Changed areas of the output; see damage.h.
#include "engine/render/damage.h"

#include <algorithm>
#include <cmath>

#include "engine/render/copyplace.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {
// The box's device pixels rounded outwards, plus two: the software renderer's turned copies
// reach a pixel or two past the exact box. Inside `clip`.
PixelRect deviceBox(const DisplayObject::Matrix& m, const Rect& b, const PixelRect& clip,
                    Rect* exact = nullptr) {
  if (!(b.width() > 0 || b.height() > 0)) return {};
  const Point p[4] = {m.apply(b.xMin, b.yMin), m.apply(b.xMax, b.yMin), m.apply(b.xMin, b.yMax),
                      m.apply(b.xMax, b.yMax)};
  float x0 = p[0].x, y0 = p[0].y, x1 = p[0].x, y1 = p[0].y;
  for (const Point& q : p) {
    x0 = std::min(x0, q.x), y0 = std::min(y0, q.y);
    x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
  }
  if (!(x0 <= x1 && y0 <= y1)) return {};  // NaN from a broken matrix
  // Unclamped: an object moving beyond the output's edge still moves what shows of it.
  if (exact) *exact = {x0, y0, x1, y1};
  // Clamped as floats first: a huge box cannot be made an int.
  const float lo = -5.f, hiX = clip.x + clip.w + 5.f, hiY = clip.y + clip.h + 5.f;
  const int ix0 = static_cast<int>(std::floor(std::clamp(x0, lo, hiX))) - 4;
  const int iy0 = static_cast<int>(std::floor(std::clamp(y0, lo, hiY))) - 4;
  const int ix1 = static_cast<int>(std::ceil(std::clamp(x1, lo, hiX))) + 4;
  const int iy1 = static_cast<int>(std::ceil(std::clamp(y1, lo, hiY))) + 4;
  return intersection({ix0, iy0, ix1 - ix0, iy1 - iy0}, clip);
}

bool same(const DisplayObject::Matrix& p, const DisplayObject::Matrix& q) {
  return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.tx == q.tx && p.ty == q.ty;
}
bool same(const Rect& p, const Rect& q) {
  return p.xMin == q.xMin && p.yMin == q.yMin && p.xMax == q.xMax && p.yMax == q.yMax;
}

// Whether a copy placed at `was` and now at `now` may draw other pixels, for a renderer that
// truncates a copy's place and size to whole pixels (both places come from copyPlace, as the
// renderer's own).
bool copyMoved(const CopyPlace& was, const CopyPlace& now) {
  // Truncated towards zero, as the renderer does.
  auto whole = [](float v) { return std::trunc(v); };
  return whole(was.x) != whole(now.x) || whole(was.y) != whole(now.y) ||
         whole(was.w) != whole(now.w) || whole(was.h) != whole(now.h);
}
}  // namespace

const std::vector<PixelRect>& DamageTracker::update(const DisplayObject& root, const Matrix& view,
                                                    int w, int h) {
  raw_.clear();
  ++walk_;
  if (w != w_ || h != h_) full_ = true;
  w_ = w, h_ = h;
  const PixelRect screen{0, 0, w, h};
  if (root.isVisible() && root.alpha() > 0) visit(root, view, 1.f, screen);
  // What this walk did not reach is no longer drawn.
  for (auto it = last_.begin(); it != last_.end();) {
    if (it->second.walk == walk_) {
      ++it;
      continue;
    }
    if (!it->second.group) add(it->second.box);
    it = last_.erase(it);
  }
  if (full_) {
    full_ = false;
    out_.assign(1, screen);
  } else {
    out_ = merge(std::move(raw_), w, h);
    raw_ = {};
  }
  return out_;
}

PixelRect DamageTracker::visit(const DisplayObject& o, const Matrix& parent, float parentAlpha,
                               const PixelRect& clip) {
  const Matrix m = parent * o.localMatrix();
  const float alpha = parentAlpha * o.alpha();
  Seen s;
  s.clip = clip;
  s.alpha = alpha;
  s.look = o.lookKey();
  s.stack = o.stackKey();
  if (const auto* g = dynamic_cast<const Group*>(&o)) {
    s.group = true;
    PixelRect inner = clip;
    if (Rect c; g->clipBox(c)) inner = deviceBox(m, c, clip);
    for (const auto& child : g->children())
      if (child->isVisible() && child->alpha() > 0)
        s.box = unite(s.box, visit(*child, m, alpha, inner));
    // Children keep their boxes when their group moves in the order; the group's box tells.
    // (Looked up after the children, whose entries may move the table.)
    const auto [it, fresh] = last_.try_emplace(o.serial());
    if (!fresh && it->second.stack != s.stack) {
      add(it->second.box);
      add(s.box);
    }
    s.walk = walk_;
    it->second = s;
    return s.box;
  } else {
    const Rect bounds = o.drawBounds();
    s.box = deviceBox(m, bounds, clip, &s.exact);
    s.matrix = m;
    s.copy = wholePixelCopies_ && m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0 && o.drawsAsOneCopy();
    if (s.copy) s.place = copyPlace(m, bounds);
    const auto [it, fresh] = last_.try_emplace(o.serial());
    if (fresh) {
      add(s.box);
    } else {
      const Seen& was = it->second;
      // A copy's box may round out differently while its pixels stay (both boxes hold them).
      const bool moved = s.copy && was.copy ? copyMoved(was.place, s.place)
                                            : !(was.box == s.box) || !same(was.matrix, s.matrix) ||
                                                  !same(was.exact, s.exact);
      // A copy's alpha reaches the renderer as a byte: a fade slower than a step a frame does not
      // show every frame.
      const bool faded = s.copy && was.copy
                             ? colorByte(was.alpha * o.tint().a) != colorByte(s.alpha * o.tint().a)
                             : was.alpha != s.alpha;
      if (moved || faded || was.look != s.look || was.stack != s.stack || !(was.clip == s.clip)) {
        add(was.box);
        add(s.box);
      }
    }
    // Kept in place: a walk over a tree at rest allocates nothing.
    s.walk = walk_;
    it->second = s;
    return s.box;
  }
}

void DamageTracker::add(const PixelRect& r) {
  if (!isEmpty(r)) raw_.push_back(r);
}

const PixelRect* DamageTracker::boxOf(const DisplayObject& o) const {
  const auto it = last_.find(o.serial());
  return it == last_.end() ? nullptr : &it->second.box;
}

std::vector<PixelRect> DamageTracker::merge(std::vector<PixelRect> rects, int w, int h) {
  const PixelRect screen{0, 0, w, h};
  const long long full = area(screen);
  // Each area drawn costs a walk of the tree besides its pixels: about this many pixels.
  constexpr long long kOverhead = 64 * 64;
  // Too many to pair up cheaply (a screen being built): one box around them all.
  if (rects.size() > 256) {
    PixelRect all;
    for (const PixelRect& r : rects) all = unite(all, r);
    rects.assign(1, all);
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < rects.size() && !merged; ++i)
      for (size_t j = i + 1; j < rects.size(); ++j) {
        const PixelRect u = unite(rects[i], rects[j]);
        if (intersects(rects[i], rects[j]) ||
            area(u) <= area(rects[i]) + area(rects[j]) + kOverhead) {
          rects[i] = u;
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
      }
  }
  while (rects.size() > kMaxRects) {
    // The pair whose union adds the fewest pixels.
    size_t bi = 0, bj = 1;
    long long best = -1;
    for (size_t i = 0; i < rects.size(); ++i)
      for (size_t j = i + 1; j < rects.size(); ++j) {
        const long long grow = area(unite(rects[i], rects[j])) - area(rects[i]) - area(rects[j]);
        if (best < 0 || grow < best) best = grow, bi = i, bj = j;
      }
    rects[bi] = unite(rects[bi], rects[bj]);
    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
  }
  long long total = 0;
  for (const PixelRect& r : rects) total += area(r);
  if (total > kFullShare * full) rects.assign(1, screen);
  return rects;
}

}  // namespace engine
