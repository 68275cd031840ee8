// Masks baked into alpha; see mask.h. The mask is sampled bilinearly at each picture
// pixel's centre; a border of zeros stands for everything outside it, which is hidden.
#include "engine/display/mask.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/render/capture.h"
#include "engine/render/internal/sdlrender.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {
// Per column (or row) of the picture: the mask pixel left of (above) its centre, plus one
// for the zero border, and the weight of the next one in 1/256 (0 in the outer halves of
// the edge pixels, so the next index is never read there).
struct Tap {
  int i;
  int w;
};

std::vector<Tap> taps(int pixels, float units, float unitsPerMaskPx, float offset, int maskPixels) {
  std::vector<Tap> out(static_cast<size_t>(pixels));
  const float unitsPerPx = units / pixels;
  for (int p = 0; p < pixels; ++p) {
    const float u = (p + 0.5f) * unitsPerPx - units / 2 - offset;  // from the mask's centre
    const float e = u / unitsPerMaskPx + maskPixels / 2.f;  // 0 .. maskPixels inside the mask
    if (e < 0 || e >= maskPixels) {
      out[p] = {0, 0};  // outside the mask: the zero border
      continue;
    }
    // Between the centres of two mask pixels; the outer half pixels take their edge pixel.
    const float m = std::clamp(e - 0.5f, 0.f, static_cast<float>(maskPixels - 1));
    const float f = std::floor(m);
    out[p] = {static_cast<int>(f) + 1,
              std::clamp(static_cast<int>(std::lround((m - f) * 256)), 0, 256)};
  }
  return out;
}
// A copy in ARGB8888; a plain row copy when it is in that format already (captures are),
// which is several times faster than SDL's general conversion.
SDL_Surface* copyArgb(SDL_Surface* from) {
  if (from->format->format != SDL_PIXELFORMAT_ARGB8888)
    return SDL_ConvertSurfaceFormat(from, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_Surface* to =
      SDL_CreateRGBSurfaceWithFormat(0, from->w, from->h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!to) return nullptr;
  for (int y = 0; y < from->h; ++y)
    SDL_memcpy(static_cast<uint8_t*>(to->pixels) + y * to->pitch,
               static_cast<uint8_t*>(from->pixels) + y * from->pitch,
               static_cast<size_t>(from->w) * 4);
  return to;
}
// The pixels' alpha (byte `alphaByte` of each 4) multiplied by the mask in place.
void maskAlpha(uint8_t* pixels, int w, int h, int pitch, int alphaByte, const Mask& mask,
               float width, float height, const MaskPlacement& placement) {
  const int mw = mask.width(), mh = mask.height(), pw = mw + 2;
  const std::vector<uint16_t>& plane = mask.paddedPlane();
  const auto cols = taps(w, width, placement.xScale, placement.x, mw);
  const auto rows = taps(h, height, placement.yScale, placement.y, mh);
  // One mask pixel per picture pixel (pieces cut at the mask's resolution) is a plain
  // look-up. Otherwise each mask row (with the zero border rows) is resampled to the
  // picture's width when first needed, and a picture row blends two of them.
  const bool plainCols =
      std::all_of(cols.begin(), cols.end(), [](const Tap& t) { return t.w == 0; });
  std::unique_ptr<uint32_t[]> wide;  // coverage × 256, left uninitialised: rows fill on demand
  std::vector<char> ready(static_cast<size_t>(mh + 2), 0);
  auto maskRow = [&](int k) -> const uint32_t* {
    if (!wide) wide.reset(new uint32_t[static_cast<size_t>(mh + 2) * w]);
    uint32_t* out = &wide[static_cast<size_t>(k) * w];
    if (ready[k]) return out;
    ready[k] = 1;
    const uint16_t* m = &plane[static_cast<size_t>(k) * pw];
    for (int x = 0; x < w; ++x) {
      const Tap tx = cols[x];
      const uint32_t wx = static_cast<uint32_t>(tx.w);
      const int j = std::min(tx.i + 1, pw - 1);
      out[x] = m[tx.i] * (256 - wx) + m[j] * wx;
    }
    return out;
  };
  std::unique_ptr<uint32_t[]> cover(new uint32_t[static_cast<size_t>(w)]);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = pixels + static_cast<size_t>(y) * pitch;
    const Tap ty = rows[y];
    const uint32_t wy = static_cast<uint32_t>(ty.w);
    uint32_t* c = cover.get();
    if (plainCols && wy == 0) {
      const uint16_t* m = &plane[static_cast<size_t>(ty.i) * pw];
      for (int x = 0; x < w; ++x) c[x] = m[cols[x].i];
    } else {
      const uint32_t* top = maskRow(ty.i);
      const uint32_t* bottom = wy > 0 && ty.i + 1 < mh + 2 ? maskRow(ty.i + 1) : top;
      for (int x = 0; x < w; ++x)
        c[x] = (top[x] * (256 - wy) + bottom[x] * wy + 32768) >> 16;  // 0..255
    }
    uint8_t* alpha = row + alphaByte;
    for (int x = 0; x < w; ++x, alpha += 4)  // (alpha × coverage) / 255, rounded
      *alpha = static_cast<uint8_t>((*alpha * c[x] * 257 + 32896) >> 16);
  }
}
}  // namespace

std::shared_ptr<Mask> Mask::fromPixels(int w, int h, const uint8_t* rgba) {
  if (w <= 0 || h <= 0 || !rgba) return nullptr;
  std::shared_ptr<Mask> m(new Mask());
  m->w_ = w;
  m->h_ = h;
  m->cover_.resize(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < m->cover_.size(); ++i) {
    const uint8_t* p = rgba + i * 4;
    // Rec. 601 luminance, times the mask's own alpha.
    const unsigned lum = (77u * p[0] + 150u * p[1] + 29u * p[2] + 128u) >> 8;
    m->cover_[i] = static_cast<uint8_t>((lum * p[3] + 127u) / 255u);
  }
  const int pw = w + 2;
  m->plane_.assign(static_cast<size_t>(pw) * (h + 2), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      m->plane_[static_cast<size_t>(y + 1) * pw + x + 1] =
          m->cover_[static_cast<size_t>(y) * w + x];
  return m;
}

std::shared_ptr<Mask> Mask::read(const std::string& path, std::string* problem) {
  // Decoders may be set up lazily; do it once here, before any two threads race to it.
  static std::once_flag ready;
  std::call_once(ready, [] { IMG_Init(IMG_INIT_PNG); });
  const auto fail = [&](std::string why) {
    if (problem) *problem = std::move(why);
    return nullptr;
  };
  SDL_Surface* raw = fileExists(path) ? IMG_Load(path.c_str()) : nullptr;
  if (!raw)
    return fail(fileExists(path) ? "Image: cannot read the mask " + path + ": " + IMG_GetError()
                                 : "Image: mask not found: " + path);
  // Greyscale masks decode to 8-bit palette pixels: the palette gives their colours directly,
  // as SDL's general conversion would at several times the cost.
  const SDL_Palette* palette = raw->format->palette;
  if (palette && raw->format->BytesPerPixel == 1 && !SDL_HasColorKey(raw) && !SDL_MUSTLOCK(raw)) {
    std::vector<uint8_t> rgba(static_cast<size_t>(raw->w) * raw->h * 4);
    uint8_t* o = rgba.data();
    for (int y = 0; y < raw->h; ++y) {
      const uint8_t* in =
          static_cast<const uint8_t*>(raw->pixels) + static_cast<size_t>(y) * raw->pitch;
      for (int x = 0; x < raw->w; ++x, o += 4) {
        const SDL_Color c =
            in[x] < palette->ncolors ? palette->colors[in[x]] : SDL_Color{0, 0, 0, 255};
        o[0] = c.r;
        o[1] = c.g;
        o[2] = c.b;
        o[3] = c.a;
      }
    }
    auto m = fromPixels(raw->w, raw->h, rgba.data());
    SDL_FreeSurface(raw);
    return m;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) return fail("Image: cannot read the mask " + path);
  std::vector<uint8_t> rgba(static_cast<size_t>(s->w) * s->h * 4);
  for (int y = 0; y < s->h; ++y)
    SDL_memcpy(&rgba[static_cast<size_t>(y) * s->w * 4],
               static_cast<uint8_t*>(s->pixels) + y * s->pitch, static_cast<size_t>(s->w) * 4);
  auto m = fromPixels(s->w, s->h, rgba.data());
  SDL_FreeSurface(s);
  return m;
}

std::shared_ptr<Mask> Mask::load(const std::string& path) {
  std::string problem;
  auto m = read(path, &problem);
  if (!m) log(problem);
  return m;
}

TexturePtr applyMask(const Texture& picture, const Mask& mask, float width, float height,
                     const MaskPlacement& placement) {
  if (width <= 0 || height <= 0 || placement.xScale <= 0 || placement.yScale <= 0) {
    log("Image: cannot apply a mask to an empty picture or at a scale of 0");
    return nullptr;
  }
  // A copy of the picture's pixels: still here if it never went to the GPU, else its file.
  SDL_Surface* src = nullptr;
  if (SDL_Surface* cpu = cpuPixels(picture)) {
    src = copyArgb(cpu);
  } else if (!picture.path().empty()) {
    if (SDL_Surface* again = IMG_Load(picture.path().c_str())) {
      src = SDL_ConvertSurfaceFormat(again, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(again);
    }
  }
  if (!src) {
    log("Image: cannot apply a mask: the picture's pixels are gone");
    return nullptr;
  }
  // Alpha is the high byte of an ARGB8888 pixel: the last in memory on a little-endian CPU.
  maskAlpha(static_cast<uint8_t*>(src->pixels), src->w, src->h, src->pitch,
            SDL_BYTEORDER == SDL_LIL_ENDIAN ? 3 : 0, mask, width, height, placement);
  return textureFromSurface(src, picture.density());
}

void maskPixels(uint8_t* rgba, int w, int h, const Mask& mask, float width, float height,
                const MaskPlacement& placement, int pitch) {
  if (!rgba || w <= 0 || h <= 0 || width <= 0 || height <= 0 || placement.xScale <= 0 ||
      placement.yScale <= 0)
    return;
  maskAlpha(rgba, w, h, pitch > 0 ? pitch : w * 4, 3, mask, width, height, placement);
}

ImagePtr maskObject(Renderer& r, const DisplayObject& object, const Mask& mask,
                    const MaskPlacement& placement) {
  Rect box;
  auto shot = captureBounds(r, object, &box);
  if (!shot) return nullptr;
  auto masked = applyMask(*shot, mask, box.width(), box.height(), placement);
  if (!masked) return nullptr;
  auto img = Image::fromTexture(masked, box.width(), box.height());
  img->setAnchor(0, 0);
  img->setPosition(box.xMin, box.yMin);
  return img;
}

}  // namespace engine
