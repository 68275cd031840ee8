// Placing a popup's group; see popupplacement.h.
#include "app/scenes/popupplacement.h"

#include <algorithm>
#include <cmath>

namespace fabula {
namespace {

// Turns a point about the origin, then scales it: (10, 0) at 90 degrees and scale 2 becomes (0,
// 20).
engine::Point turn(engine::Point p, float degrees, float scale) {
  const double rad = degrees * 3.14159265358979 / 180.0;
  const double c = std::cos(rad), s = std::sin(rad);
  return {static_cast<float>(scale * (p.x * c - p.y * s)),
          static_cast<float>(scale * (p.x * s + p.y * c))};
}

// A box that exactly reaches the margin still counts as inside.
bool inside(const engine::Rect& box, const engine::Rect& area, float margin) {
  return box.xMin >= area.xMin + margin && box.xMax <= area.xMax - margin &&
         box.yMin >= area.yMin + margin && box.yMax <= area.yMax - margin;
}

}  // namespace

// All four corners are turned, because after a rotation the old minimum corner need not be the new
// one.
engine::Rect placedBox(const engine::Rect& local, const PopupPlacement& p) {
  const engine::Point corners[4] = {{local.xMin, local.yMin},
                                    {local.xMax, local.yMin},
                                    {local.xMax, local.yMax},
                                    {local.xMin, local.yMax}};
  engine::Rect out;
  for (int i = 0; i < 4; ++i) {
    const engine::Point q = turn(corners[i], p.rotation, p.scale);
    const engine::Point at{p.x + q.x, p.y + q.y};
    // Starting from the first corner keeps whatever a default Rect holds out of the result.
    if (i == 0)
      out = engine::Rect::at(at);
    else
      out.include(at);
  }
  return out;
}

PopupPlacement placePopup(const engine::Rect& composition, const engine::Rect& visible,
                          const PopupPlacement& designed, float margin) {
  if (inside(placedBox(composition, designed), visible, margin)) return designed;

  PopupPlacement out;
  out.rotation = designed.rotation;
  const engine::Rect turned = placedBox(composition, PopupPlacement{0, 0, designed.rotation, 1});
  // A screen smaller than twice the margin still gets a popup, edge to edge.
  const float roomW = std::max(visible.width() - 2 * margin, visible.width() * 0.5f);
  // Half the screen takes over once an extent is below four margins: 40 high with margin 32 gives
  // 20, not -24.
  const float roomH = std::max(visible.height() - 2 * margin, visible.height() * 0.5f);
  out.scale = 1;
  // Starting from 1 means a popup is shrunk but not enlarged; an empty extent is skipped to avoid
  // dividing by zero.
  if (turned.width() > 0) out.scale = std::min(out.scale, roomW / turned.width());
  if (turned.height() > 0) out.scale = std::min(out.scale, roomH / turned.height());
  const engine::Point centre{(composition.xMin + composition.xMax) / 2,
                             (composition.yMin + composition.yMax) / 2};
  // Turning and scaling happen about the group's origin, so the middle's offset is worked out
  // first and taken off the screen's middle. An unturned middle of (100, 50) at scale 0.5 lands at
  // (50, 25); for a screen middle of (480, 360) the group goes to (430, 335).
  const engine::Point c = turn(centre, out.rotation, out.scale);
  out.x = (visible.xMin + visible.xMax) / 2 - c.x;
  out.y = (visible.yMin + visible.yMax) / 2 - c.y;
  return out;
}

}  // namespace fabula
