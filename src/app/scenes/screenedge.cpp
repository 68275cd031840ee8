// Keeping edge controls on the screen; see screenedge.h.
#include "app/scenes/screenedge.h"

#include "engine/runtime/displayconfig.h"

namespace fabula {
namespace {
// Works out how far edge controls must move to stay on screen, and moves them. shiftAlong treats
// one axis, inwardShift joins both, and keepInsideScreen applies the result in each parent's
// coordinates.
float shiftAlong(float lo, float hi, float areaLo, float areaHi, float margin) {
  const float room = (areaHi - margin) - (areaLo + margin);
  // With an area of 0 to 100 and a margin of 10 the room is 80: a box from 0 to 90 is centred by a
  // shift of 5.
  if (hi - lo > room) return (areaLo + areaHi) / 2 - (lo + hi) / 2;
  if (lo < areaLo + margin) return areaLo + margin - lo;
  if (hi > areaHi - margin) return areaHi - margin - hi;
  return 0;
}
}  // namespace

engine::Point inwardShift(const engine::Rect& box, const engine::Rect& area, float margin) {
  return {shiftAlong(box.xMin, box.xMax, area.xMin, area.xMax, margin),
          shiftAlong(box.yMin, box.yMax, area.yMin, area.yMax, margin)};
}

void keepInsideScreen(const std::vector<engine::ObjectPtr>& controls, float margin) {
  const engine::Rect area = engine::displayConfig().contentArea();
  for (const auto& control : controls) {
    if (!control) continue;
    const engine::Point d = inwardShift(control->contentBounds(), area, margin);
    if (d.x == 0 && d.y == 0) continue;
    // The shift is in content units; the control moves in its parent's.
    const engine::Group* parent = control->parent();
    // The target point is converted, not the shift, so the parent's scale counts: at double size,
    // 10 content units are 5 of its own.
    const engine::Point at = parent ? parent->localToContent(control->x(), control->y())
                                    : engine::Point{control->x(), control->y()};
    const engine::Point to = parent ? parent->contentToLocal(at.x + d.x, at.y + d.y)
                                    : engine::Point{at.x + d.x, at.y + d.y};
    control->setPosition(to.x, to.y);
  }
}

}  // namespace fabula
