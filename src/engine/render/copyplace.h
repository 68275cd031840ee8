// Where the renderer puts a copy of a box that is not skewed: one computation for the drawing
// and for the changed-areas walk, so that both see the very same floats.
#pragma once

#include <cmath>

#include "engine/display/object.h"

namespace engine {

struct CopyPlace {
  float x = 0, y = 0, w = 0, h = 0;  // device pixels
  float sx = 0, sy = 0;              // device pixels per local unit (sy > 0)
  float yMin = 0;                    // the box's top in local units, after a mirror
  bool mirrored = false;             // drawn flipped vertically (a negative scale)
};

// `m`: local → device pixels, `box`: local units. sx must be above zero.
inline CopyPlace copyPlace(const DisplayObject::Matrix& m, const Rect& box) {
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
