// Keeping a screen's edge controls on the screen: a control designed near the canvas's edge
// sits at or past the screen's edge wherever the canvas is cropped (the top on a 3:4 tablet,
// the sides on a phone). It is moved inward only as far as needed to leave a margin. The
// screen is the device's (a desktop window only adds bands around it).
#pragma once

#include <vector>

#include "engine/display/object.h"

namespace fabula {

// How far `box` must move to lie at least `margin` inside `area` (0 on a side where it
// already does; centred when it cannot fit at all).
engine::Point inwardShift(const engine::Rect& box, const engine::Rect& area, float margin);

// Moves each control (null ones are skipped) by its inward shift against the device's screen.
void keepInsideScreen(const std::vector<engine::ObjectPtr>& controls, float margin);

}  // namespace fabula
