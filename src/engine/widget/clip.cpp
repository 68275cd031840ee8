// Nested clip rectangles on SDL_Renderer; see clip.h.
#include "engine/widget/clip.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/render/renderer.h"

namespace engine {

ClipScope::ClipScope(Renderer& r, const DisplayObject& o, const Rect& box) : r_(r) {
  const auto m = r.pixelMatrix(o);
  const Point p[4] = {m.apply(box.xMin, box.yMin), m.apply(box.xMax, box.yMin),
                      m.apply(box.xMin, box.yMax), m.apply(box.xMax, box.yMax)};
  float x0 = p[0].x, y0 = p[0].y, x1 = p[0].x, y1 = p[0].y;
  for (const Point& q : p) {
    x0 = std::min(x0, q.x);
    y0 = std::min(y0, q.y);
    x1 = std::max(x1, q.x);
    y1 = std::max(y1, q.y);
  }
  // Whole pixels whose centres lie inside the box, so two views side by side share no pixel.
  int left = static_cast<int>(std::lround(x0)), top = static_cast<int>(std::lround(y0));
  int right = static_cast<int>(std::lround(x1)), bottom = static_cast<int>(std::lround(y1));
  // Within the output; the renderer's stack intersects it with the clips already set.
  int ow = r.pixelWidth(), oh = r.pixelHeight();
  if (SDL_Texture* target = SDL_GetRenderTarget(r.sdl())) SDL_QueryTexture(target, nullptr, nullptr, &ow, &oh);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, ow);
  bottom = std::min(bottom, oh);
  if (right <= left || bottom <= top) {
    empty_ = true;
    return;
  }
  r.pushClip({left, top, right - left, bottom - top});
  if (const auto now = r.currentClip(); now && (now->w <= 0 || now->h <= 0)) {
    r.popClip();
    empty_ = true;
  }
}

ClipScope::~ClipScope() {
  if (!empty_) r_.popClip();
}

}  // namespace engine
