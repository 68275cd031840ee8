// Rectangles and lines; see shapes.h.
#include "engine/display/shapes.h"

#include <algorithm>

#include "engine/render/renderer.h"

namespace engine {
namespace {
// Draws rectangles as filled boxes with an optional border, and polylines as one segment per pair
// of neighbouring points. Setters hold sizes at zero or above and call markDirty only when a value
// really changes, so repeating a value costs no redraw. The geometry is in local coordinates;
// drawBounds adds half the stroke or line width so that partial redraws cover what lies outside
// the points or the box.
bool sameColor(const Color& a, const Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
}  // namespace

std::shared_ptr<Rectangle> Rectangle::create(float w, float h) {
  std::shared_ptr<Rectangle> r(new Rectangle());
  r->w_ = std::max(0.f, w);
  r->h_ = std::max(0.f, h);
  return r;
}

void Rectangle::setSize(float w, float h) {
  w = std::max(0.f, w);
  h = std::max(0.f, h);
  if (w == w_ && h == h_) return;
  w_ = w;
  h_ = h;
  markDirty();
}

void Rectangle::setFillColor(Color c) {
  if (sameColor(c, fill_)) return;
  fill_ = c;
  markDirty();
}

void Rectangle::setStrokeColor(Color c) {
  if (sameColor(c, stroke_)) return;
  stroke_ = c;
  markDirty();
}

void Rectangle::setStrokeWidth(float w) {
  w = std::max(0.f, w);
  if (w == strokeWidth_) return;
  strokeWidth_ = w;
  markDirty();
}

void Rectangle::draw(Renderer& r, float parentAlpha) const {
  const float a = parentAlpha * alpha();
  const Rect b = localBounds();
  Color f = fill_;
  f.r *= tint().r, f.g *= tint().g, f.b *= tint().b, f.a *= tint().a;
  r.fillBox(*this, b, f, a);
  if (strokeWidth_ > 0 && stroke_.a > 0) {
    // Half the stroke lies on each side of the edge. For a box 0..10 by 0..6 and a width of 2, the
    // top band is -1..11 by -1..1, the bottom one -1..11 by 5..7, and the sides fill only y 1..5
    // between them.
    const float h = strokeWidth_ / 2;
    // Four bands around the edge, not overlapping at the corners (overlaps would show with alpha).
    r.fillBox(*this, {b.xMin - h, b.yMin - h, b.xMax + h, b.yMin + h}, stroke_, a);
    r.fillBox(*this, {b.xMin - h, b.yMax - h, b.xMax + h, b.yMax + h}, stroke_, a);
    r.fillBox(*this, {b.xMin - h, b.yMin + h, b.xMin + h, b.yMax - h}, stroke_, a);
    r.fillBox(*this, {b.xMax - h, b.yMin + h, b.xMax + h, b.yMax - h}, stroke_, a);
  }
}

// Points (5,5) and (8,9) put the object at (5,5) and are stored as (0,0) and (3,4). An empty list
// leaves the placing to the first append.
std::shared_ptr<Line> Line::create(std::vector<Point> points, float width, Color c) {
  std::shared_ptr<Line> l(new Line());
  if (!points.empty()) {
    l->setPosition(points[0].x, points[0].y);
    l->first_ = points[0];
    for (const Point& p : points) l->points_.push_back({p.x - points[0].x, p.y - points[0].y});
  }
  l->lineWidth_ = std::max(0.f, width);
  l->color_ = c;
  return l;
}

// Covers the points without the line's thickness. The first point is stored as 0,0, so the origin
// is part of the box.
Rect Line::localBounds() const {
  if (points_.empty()) return {};
  Rect b = Rect::at(points_[0]);
  for (const Point& p : points_) b.include(p);
  return b;
}

float Line::width() const { return localBounds().width(); }
float Line::height() const { return localBounds().height(); }

void Line::append(Point p) {
  if (points_.empty()) {
    first_ = p;
    setPosition(p.x, p.y);
  }
  // Measured from first_ and not from the current position, so a line that has been moved still
  // takes points in its original coordinates.
  points_.push_back({p.x - first_.x, p.y - first_.y});
  markDirty();
}

void Line::setLineWidth(float w) {
  w = std::max(0.f, w);
  if (w == lineWidth_) return;
  lineWidth_ = w;
  markDirty();
}

void Line::setColor(Color c) {
  if (sameColor(c, color_)) return;
  color_ = c;
  markDirty();
}

namespace {
Rect grown(Rect b, float by) { return {b.xMin - by, b.yMin - by, b.xMax + by, b.yMax + by}; }
}  // namespace

Rect Rectangle::drawBounds() const { return grown(localBounds(), strokeWidth_ / 2); }
Rect Line::drawBounds() const { return grown(localBounds(), lineWidth_ / 2); }

void Line::draw(Renderer& r, float parentAlpha) const {
  const float a = parentAlpha * alpha();
  // Starts at the second point, so a line with fewer than two points draws nothing.
  for (size_t i = 1; i < points_.size(); ++i)
    r.fillSegment(*this, points_[i - 1], points_[i], lineWidth_, color_, a);
}

}  // namespace engine
