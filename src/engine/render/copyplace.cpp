// See copyplace.h.
#include "engine/render/copyplace.h"

#include <cmath>

namespace engine {

CopyPlace copyPlace(const DisplayObject::Matrix& m, const Rect& box) {
  CopyPlace c;
  c.sx = std::hypot(m.a, m.b);
  c.sy = (m.a * m.d - m.b * m.c) / c.sx;
  c.yMin = box.yMin;
  if (c.sy < 0) {
    // A mirrored object: the vertically flipped box, turned the same way.
    c.mirrored = true;
    c.sy = -c.sy;
    c.yMin = -box.yMax;
  }
  const Point p = m.apply(0, 0);
  c.x = p.x + box.xMin * c.sx;
  c.y = p.y + c.yMin * c.sy;
  c.w = box.width() * c.sx;
  c.h = box.height() * c.sy;
  return c;
}

}  // namespace engine
