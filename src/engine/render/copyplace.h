// Where the renderer puts a copy of a box that is not skewed: one computation for the drawing
// and for the changed-areas walk, so that both see the very same floats.
#pragma once

#include "engine/display/object.h"

namespace engine {

struct CopyPlace {
  float x = 0, y = 0, w = 0, h = 0;  // device pixels
  float sx = 0, sy = 0;              // device pixels per local unit (sy > 0)
  float yMin = 0;                    // the box's top in local units, after a mirror
  bool mirrored = false;             // drawn flipped vertically (a negative scale)
};

// `m`: local → device pixels, `box`: local units. sx must be above zero. Compiled once, so
// that every caller gets the same bits.
CopyPlace copyPlace(const DisplayObject::Matrix& m, const Rect& box);

}  // namespace engine
