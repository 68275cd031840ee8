// Off-screen captures; see capture.h. The drawing itself is the renderer's; here the
// rectangle is fitted to whole device pixels and the colours are made straight again.
#include "engine/render/capture.h"

#include <SDL.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/render/internal/sdlrender.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {
// Drawn onto a transparent target, colours come out multiplied by their coverage; divide
// it out so that the capture blends like any picture file.
void unpremultiply(SDL_Surface* s) {
  if (!s || s->format->format != SDL_PIXELFORMAT_ARGB8888) return;
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    // Rows wholly opaque or wholly empty (most of a picture) need nothing; finding out is
    // a quick pass.
    Uint32 all = 0xffffffffu, any = 0;
    for (int x = 0; x < s->w; ++x) {
      all &= row[x];
      any |= row[x];
    }
    if (all >> 24 == 255 || any >> 24 == 0) continue;
    for (int x = 0; x < s->w; ++x) {
      const Uint32 v = row[x];
      const Uint32 a = v >> 24;
      if (a == 0 || a == 255) continue;
      auto up = [a](Uint32 c) { return std::min<Uint32>(255, (c * 255 + a / 2) / a); };
      row[x] = (a << 24) | up(v >> 16 & 255) << 16 | up(v >> 8 & 255) << 8 | up(v & 255);
    }
  }
}
}  // namespace

TexturePtr captureRect(Renderer& r, const DisplayObject& tree, const Rect& contentRect) {
  auto t = r.capture(tree, contentRect);
  if (t) unpremultiply(cpuPixels(*t));
  return t;
}

TexturePtr captureBounds(Renderer& r, const DisplayObject& object, Rect* captured) {
  const Rect b = object.contentBounds();
  const float s = r.viewScale() > 0 ? r.viewScale() : 1;
  // Whole device pixels (a hair of rounding slack, so exact edges do not grow a pixel).
  const Rect px{std::floor(b.xMin * s + 1e-3f) / s, std::floor(b.yMin * s + 1e-3f) / s,
                std::ceil(b.xMax * s - 1e-3f) / s, std::ceil(b.yMax * s - 1e-3f) / s};
  if (captured) *captured = px;
  return captureRect(r, object, px);
}

ImagePtr captureImage(Renderer& r, const DisplayObject& tree, const Rect& contentRect) {
  auto t = captureRect(r, tree, contentRect);
  if (!t) return nullptr;
  auto img = Image::fromTexture(t, contentRect.width(), contentRect.height());
  img->setAnchor(0, 0);
  img->setPosition(contentRect.xMin, contentRect.yMin);
  return img;
}

std::optional<Pixels> readPixels(const Texture& t) {
  SDL_Surface* s = cpuPixels(t);
  if (!s) return std::nullopt;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!c) return std::nullopt;
  Pixels p;
  p.w = c->w;
  p.h = c->h;
  p.rgba.resize(static_cast<size_t>(p.w) * p.h * 4);
  for (int y = 0; y < p.h; ++y)
    SDL_memcpy(&p.rgba[static_cast<size_t>(y) * p.w * 4],
               static_cast<uint8_t*>(c->pixels) + y * c->pitch, static_cast<size_t>(p.w) * 4);
  SDL_FreeSurface(c);
  return p;
}

}  // namespace engine
