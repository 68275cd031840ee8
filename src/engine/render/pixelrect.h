// A rectangle of whole device pixels: clips, read-backs, changed areas, parts of a target.
#pragma once

namespace engine {

// The right and bottom edges are exclusive: x + w is the first column outside. A zero or negative
// size counts as empty.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

// Compares fields, so two empty rectangles at different places are not equal.
inline bool operator==(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
inline bool isEmpty(const PixelRect& r) { return r.empty(); }
// Widened before multiplying, so a large product does not overflow int.
inline long long area(const PixelRect& r) {
  return isEmpty(r) ? 0 : static_cast<long long>(r.w) * r.h;
}
// Rectangles that only touch share no pixel: {0, 0, 10, 10} and {10, 0, 5, 5} give x0 = x1 = 10,
// hence the empty result.
inline PixelRect intersection(const PixelRect& a, const PixelRect& b) {
  const int x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
  const int x1 = a.x + a.w < b.x + b.w ? a.x + a.w : b.x + b.w;
  const int y1 = a.y + a.h < b.y + b.h ? a.y + a.h : b.y + b.h;
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}
inline bool intersects(const PixelRect& a, const PixelRect& b) {
  return !isEmpty(intersection(a, b));
}
// The smallest rectangle covering both; an empty one adds nothing.
inline bool contains(const PixelRect& outer, const PixelRect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}
// Empty inputs return early so that their position cannot stretch the result; a union can thus be
// built up from a default rectangle. {0, 0, 10, 10} and {20, 0, 5, 5} give {0, 0, 25, 10}, gap
// included.
inline PixelRect unite(const PixelRect& a, const PixelRect& b) {
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  const int x0 = a.x < b.x ? a.x : b.x, y0 = a.y < b.y ? a.y : b.y;
  const int x1 = a.x + a.w > b.x + b.w ? a.x + a.w : b.x + b.w;
  const int y1 = a.y + a.h > b.y + b.h ? a.y + a.h : b.y + b.h;
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace engine
