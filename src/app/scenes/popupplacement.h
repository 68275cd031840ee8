// Where a popup's group goes on the screen: left where it was designed (or, turned for a
// sideways device, where the turned variant puts it) while panel, figure and controls all fit
// inside the visible area with a margin; otherwise turned the same way, shrunk only as much as
// needed and centred, so nothing touches the screen's edge and nothing moves against the rest.
#pragma once

#include "engine/display/object.h"

namespace fabula {

struct PopupPlacement {
  float x = 0, y = 0;  // the group's position in content coordinates
  float rotation = 0;  // degrees, clockwise
  float scale = 1;
};

// `composition`: the box of everything the popup shows at rest, in the group's own coordinates.
// `visible`: the screen's area in content coordinates. `designed`: the placement as designed
// (no scale). `margin`: the least distance from the visible area's edges, content units.
PopupPlacement placePopup(const engine::Rect& composition, const engine::Rect& visible,
                          const PopupPlacement& designed, float margin);

// The box of `local` turned, scaled and moved by the placement.
engine::Rect placedBox(const engine::Rect& local, const PopupPlacement& placement);

}  // namespace fabula
