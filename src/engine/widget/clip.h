// Clipping for widgets that show only part of what they hold (scroll views, text fields):
// while a ClipScope lives, the renderer draws only inside an object's box, in device pixels,
// and never outside a clip that was already set (clips nest).
#pragma once

#include "engine/display/object.h"

namespace engine {

class Renderer;

class ClipScope {
 public:
  // `box` is in the object's local coordinates; a turned object clips to its bounding box.
  ClipScope(Renderer& r, const DisplayObject& o, const Rect& box);
  ~ClipScope();
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

  // Nothing of the box is visible (outside the outer clip or the target): skip drawing.
  bool empty() const { return empty_; }

 private:
  Renderer& r_;
  bool empty_ = false;
};

}  // namespace engine
