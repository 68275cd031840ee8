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
  SDL_Renderer* sdl = r.sdl();
  hadClip_ = SDL_RenderIsClipEnabled(sdl) == SDL_TRUE;
  if (hadClip_) {
    SDL_Rect prev;
    SDL_RenderGetClipRect(sdl, &prev);
    prev_[0] = prev.x, prev_[1] = prev.y, prev_[2] = prev.w, prev_[3] = prev.h;
    left = std::max(left, prev.x);
    top = std::max(top, prev.y);
    right = std::min(right, prev.x + prev.w);
    bottom = std::min(bottom, prev.y + prev.h);
  }
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(sdl, &ow, &oh);
  if (SDL_GetRenderTarget(sdl))
    SDL_QueryTexture(SDL_GetRenderTarget(sdl), nullptr, nullptr, &ow, &oh);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, ow);
  bottom = std::min(bottom, oh);
  if (right <= left || bottom <= top) {
    empty_ = true;
    return;
  }
  const SDL_Rect clip{left, top, right - left, bottom - top};
  SDL_RenderSetClipRect(sdl, &clip);
}

ClipScope::~ClipScope() {
  if (empty_) return;  // nothing was changed
  SDL_Renderer* sdl = r_.sdl();
  if (hadClip_) {
    const SDL_Rect prev{prev_[0], prev_[1], prev_[2], prev_[3]};
    SDL_RenderSetClipRect(sdl, &prev);
  } else {
    SDL_RenderSetClipRect(sdl, nullptr);
  }
}

}  // namespace engine
