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

// Decoded pictures come in a few plain formats (JPEG as 24-bit RGB, captures as ARGB8888) of
// 8-bit channels: those are read channel by channel, which gives the bytes SDL's general
// conversion gives at a fraction of its cost.
bool plainFormat(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  const int bytes = f->BytesPerPixel;
  return !f->palette && (bytes == 3 || bytes == 4) &&
         !SDL_HasColorKey(const_cast<SDL_Surface*>(s)) && !SDL_MUSTLOCK(s) && !f->Rloss &&
         !f->Gloss && !f->Bloss && !(f->Amask && f->Aloss);
}

template <int kBytes>
void plainRow(const SDL_Surface* s, int y, int x0, int count, uint8_t* o) {
  const SDL_PixelFormat* f = s->format;
  const Uint32 rs = f->Rshift, gs = f->Gshift, bs = f->Bshift, as = f->Ashift;
  const bool alpha = f->Amask != 0;
  const uint8_t* in = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch +
                      static_cast<size_t>(x0) * kBytes;
  if constexpr (kBytes == 3) {
    // Bytes already in RGB order (JPEG's): a plain copy the compiler can widen.
    if (SDL_BYTEORDER == SDL_LIL_ENDIAN && rs == 0 && gs == 8 && bs == 16) {
      for (int x = 0; x < count; ++x) {
        o[x * 4] = in[x * 3];
        o[x * 4 + 1] = in[x * 3 + 1];
        o[x * 4 + 2] = in[x * 3 + 2];
        o[x * 4 + 3] = 255;
      }
      return;
    }
  }
  for (int x = 0; x < count; ++x, in += kBytes, o += 4) {
    Uint32 v;
    if constexpr (kBytes == 4)
      SDL_memcpy(&v, in, 4);
    else if constexpr (SDL_BYTEORDER == SDL_LIL_ENDIAN)
      v = in[0] | in[1] << 8 | in[2] << 16;
    else
      v = in[0] << 16 | in[1] << 8 | in[2];
    o[0] = static_cast<uint8_t>(v >> rs);
    o[1] = static_cast<uint8_t>(v >> gs);
    o[2] = static_cast<uint8_t>(v >> bs);
    o[3] = alpha ? static_cast<uint8_t>(v >> as) : 255;
  }
}

bool readDirect(SDL_Surface* s, uint8_t* out) {
  if (!plainFormat(s)) return false;
  for (int y = 0; y < s->h; ++y) {
    uint8_t* o = out + static_cast<size_t>(y) * s->w * 4;
    if (s->format->BytesPerPixel == 4)
      plainRow<4>(s, y, 0, s->w, o);
    else
      plainRow<3>(s, y, 0, s->w, o);
  }
  return true;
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
  Pixels p;
  p.w = s->w;
  p.h = s->h;
  p.rgba.resize(static_cast<size_t>(p.w) * p.h * 4);
  if (readDirect(s, p.rgba.data())) return p;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!c) return std::nullopt;
  for (int y = 0; y < p.h; ++y)
    SDL_memcpy(&p.rgba[static_cast<size_t>(y) * p.w * 4],
               static_cast<uint8_t*>(c->pixels) + y * c->pitch, static_cast<size_t>(p.w) * 4);
  SDL_FreeSurface(c);
  return p;
}

bool readPixelRow(const Texture& t, int y, int x, int count, uint8_t* rgba) {
  const SDL_Surface* s = cpuPixels(t);
  if (!s || y < 0 || y >= s->h || x < 0 || count < 0 || x + count > s->w || !plainFormat(s))
    return false;
  if (s->format->BytesPerPixel == 4)
    plainRow<4>(s, y, x, count, rgba);
  else
    plainRow<3>(s, y, x, count, rgba);
  return true;
}

struct PixelCanvas::Buffer {
  SDL_Surface* surface = nullptr;
};

PixelCanvas::PixelCanvas(int w, int h) {
  if (w <= 0 || h <= 0) return;
  // Made zeroed by SDL: transparent.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  buffer_ = new Buffer{s};
  w_ = w;
  h_ = h;
  pitch_ = s->pitch;
}

PixelCanvas::~PixelCanvas() {
  if (buffer_ && buffer_->surface) SDL_FreeSurface(buffer_->surface);
  delete buffer_;
}

PixelCanvas::PixelCanvas(PixelCanvas&& o) noexcept
    : buffer_(o.buffer_), w_(o.w_), h_(o.h_), pitch_(o.pitch_) {
  o.buffer_ = nullptr;
  o.w_ = o.h_ = o.pitch_ = 0;
}

PixelCanvas& PixelCanvas::operator=(PixelCanvas&& o) noexcept {
  if (this != &o) {
    PixelCanvas gone(std::move(*this));
    buffer_ = o.buffer_;
    w_ = o.w_;
    h_ = o.h_;
    pitch_ = o.pitch_;
    o.buffer_ = nullptr;
    o.w_ = o.h_ = o.pitch_ = 0;
  }
  return *this;
}

uint8_t* PixelCanvas::row(int y) {
  return static_cast<uint8_t*>(buffer_->surface->pixels) + static_cast<size_t>(y) * pitch_;
}

TexturePtr PixelCanvas::toTexture(float density) {
  if (!buffer_) return nullptr;
  SDL_Surface* s = buffer_->surface;
  buffer_->surface = nullptr;
  PixelCanvas gone(std::move(*this));
  return textureFromSurface(s, density);
}

}  // namespace engine
