// Scaled copies in SDL's software renderer; see internal/scaledcopies.h.
#include "engine/render/internal/scaledcopies.h"

#include <algorithm>
#include <cstring>

#include "engine/render/stretch.h"

namespace engine {
namespace {

// Spares the software renderer from rescaling a whole picture on each draw. One route computes
// just the visible pixels with LinearStretch and sends them out in bands; the other keeps a scaled
// copy with its texture and hands back the rectangles to copy from and to. Both ask canStretch
// before using LinearStretch, whose output a self-test compares with SDL's own stretch byte for
// byte. The kept copy, and the frames since which size and place have held, live in TextureNative,
// so the frame number passed in must advance between frames.
bool sameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Rows of a stretched copy go to the target in bands of this many.
constexpr int kBandRows = 32;

// A streaming texture of this format at least `w` pixels wide for the bands, kept.
SDL_Texture* bandTexture(RendererNative& rn, Uint32 format, int w) {
  // The list holds one band per format. The loop variable is a reference, so a band that is too
  // narrow is replaced in its own slot by a wider one.
  for (SDL_Texture*& t : rn.bands) {
    Uint32 f = 0;
    int tw = 0;
    // A slot left null by a failed creation makes this query fail; the format then stays 0 and the
    // slot is passed over.
    SDL_QueryTexture(t, &f, nullptr, &tw, nullptr);
    if (f != format) continue;
    if (tw >= w) return t;
    SDL_DestroyTexture(t);
    t = SDL_CreateTexture(rn.renderer, format, SDL_TEXTUREACCESS_STREAMING, w, kBandRows);
    return t;
  }
  SDL_Texture* t =
      SDL_CreateTexture(rn.renderer, format, SDL_TEXTUREACCESS_STREAMING, w, kBandRows);
  if (t) rn.bands.push_back(t);
  return t;
}

// A kept copy of the part of the scaled picture inside the target: made here when the picture
// has held its place too (a full-screen layer larger than the screen), else SDL's whole copy.
SDL_Texture* makeKeptCopy(RendererNative& rn, SDL_Texture* tex, const SDL_Rect& from,
                          const SDL_Rect& to, const SDL_Rect& part, std::vector<PixelRect>& clips) {
  SDL_Renderer* sr = rn.renderer;
  Uint32 format = 0;
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  SDL_ScaleMode mode = SDL_ScaleModeLinear;
  if (SDL_QueryTexture(tex, &format, nullptr, nullptr, nullptr) != 0) return nullptr;
  // The cut route reads the locked pixels as 32-bit words, so the caller may ask for less than the
  // whole only after canStretch has agreed. It switches no render target and so leaves the clip
  // alone.
  if (part.w != to.w || part.h != to.h || part.x != 0 || part.y != 0) {
    SDL_Texture* copy = SDL_CreateTexture(sr, format, SDL_TEXTUREACCESS_STREAMING, part.w, part.h);
    void* pixels = nullptr;
    void* out = nullptr;
    int pitch = 0, outPitch = 0;
    if (!copy) return nullptr;
    if (SDL_LockTexture(tex, &from, &pixels, &pitch) != 0) {
      SDL_DestroyTexture(copy);
      return nullptr;
    }
    const bool ok = SDL_LockTexture(copy, nullptr, &out, &outPitch) == 0;
    if (ok) {
      // Built from the full sizes, not the part's, so each pixel samples the same source position
      // as it would in the whole copy.
      LinearStretch(from.w, from.h, to.w, to.h)
          .window(static_cast<const uint32_t*>(pixels), pitch, part.x, part.y, part.w, part.h,
                  static_cast<uint32_t*>(out), outPitch);
      SDL_UnlockTexture(copy);
    }
    SDL_UnlockTexture(tex);
    if (!ok) SDL_DestroyTexture(copy);
    return ok ? copy : nullptr;
  }
  SDL_GetTextureBlendMode(tex, &blend);
  SDL_GetTextureScaleMode(tex, &mode);
  SDL_Texture* copy = SDL_CreateTexture(sr, format, SDL_TEXTUREACCESS_TARGET, to.w, to.h);
  if (!copy) return nullptr;
  SDL_SetTextureScaleMode(copy, mode);
  SDL_Texture* previous = SDL_GetRenderTarget(sr);
  Uint8 r = 255, g = 255, b = 255, a = 255;
  SDL_GetTextureColorMod(tex, &r, &g, &b);
  SDL_GetTextureAlphaMod(tex, &a);
  bool ok = SDL_SetRenderTarget(sr, copy) == 0;
  if (ok) {
    // Blending and tint are switched off so that the copy holds the picture's plain scaled pixels;
    // otherwise this draw's colour and alpha would be baked into it. The texture's own settings
    // are put back below, whether or not the copy worked.
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    const SDL_Rect whole{0, 0, to.w, to.h};
    ok = SDL_RenderCopy(sr, tex, &from, &whole) == 0;
    SDL_SetTextureBlendMode(tex, blend);
    SDL_SetTextureColorMod(tex, r, g, b);
    SDL_SetTextureAlphaMod(tex, a);
    SDL_RenderFlush(sr);
  }
  SDL_SetRenderTarget(sr, previous);
  // Switching targets forgets the clip: the renderer's own stack puts it back.
  if (!clips.empty()) {
    const PixelRect& c = clips.back();
    const SDL_Rect cr{c.x, c.y, c.w, c.h};
    SDL_RenderSetClipRect(sr, &cr);
  } else {
    SDL_RenderSetClipRect(sr, nullptr);
  }
  if (!ok) {
    SDL_DestroyTexture(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

// True only if every case matches in all its bytes; a surface that cannot be made counts as a
// mismatch. Each case is source width and height, then destination width and height, mixing
// enlarging, shrinking and an unchanged width.
bool stretchMatchesSdl() {
  const int cases[][4] = {
      {7, 5, 19, 13}, {9, 8, 4, 3}, {5, 6, 5, 17}, {13, 2, 2, 9}, {3, 3, 40, 1}};
  uint32_t seed = 0x9e3779b9u;
  for (const auto& c : cases) {
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, c[0], c[1], 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, c[2], c[3], 32, SDL_PIXELFORMAT_ARGB8888);
    bool same = src && dst;
    if (same) {
      for (int y = 0; y < src->h; ++y)
        for (int x = 0; x < src->w; ++x) {
          // A fixed seed gives the same varied pixels on every run, alpha included.
          seed = seed * 1664525u + 1013904223u;
          static_cast<uint32_t*>(src->pixels)[y * src->pitch / 4 + x] = seed;
        }
      same = SDL_SoftStretchLinear(src, nullptr, dst, nullptr) == 0;
    }
    if (same) {
      const LinearStretch stretch(c[0], c[1], c[2], c[3]);
      // The whole, then the part one pixel in from the top left.
      for (int inset = 0; inset <= 1 && same; ++inset) {
        const int w = c[2] - inset, h = c[3] - inset;
        // The last case is one row high, so its inset window would have no rows.
        if (w <= 0 || h <= 0) break;
        std::vector<uint32_t> out(static_cast<size_t>(w) * h);
        stretch.window(static_cast<const uint32_t*>(src->pixels), src->pitch, inset, inset, w, h,
                       out.data(), w * 4);
        // Compared row by row, because the surface's pitch may exceed the window's width and the
        // inset window starts one row down and four bytes in.
        for (int y = 0; y < h && same; ++y)
          same = std::memcmp(out.data() + static_cast<size_t>(y) * w,
                             static_cast<const uint8_t*>(dst->pixels) + (y + inset) * dst->pitch +
                                 inset * 4,
                             static_cast<size_t>(w) * 4) == 0;
      }
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    if (!same) return false;
  }
  return true;
}

// The pixels must be readable through SDL_LockTexture, which needs a streaming texture, and be
// four whole bytes each, as the stretch blends byte by byte. ARGB2101010 has four bytes too, but
// its channels straddle them.
bool canStretch(const RendererNative& rn, SDL_Texture* tex, const SDL_Rect& from,
                const SDL_Rect& to) {
  if (!rn.exactStretch || !LinearStretch::fits(from.w, from.h, to.w, to.h)) return false;
  Uint32 format = 0;
  int access = 0;
  SDL_ScaleMode mode = SDL_ScaleModeNearest;
  return SDL_QueryTexture(tex, &format, &access, nullptr, nullptr) == 0 &&
         access == SDL_TEXTUREACCESS_STREAMING && SDL_BYTESPERPIXEL(format) == 4 &&
         format != SDL_PIXELFORMAT_ARGB2101010 && SDL_GetTextureScaleMode(tex, &mode) == 0 &&
         mode != SDL_ScaleModeNearest;
}

// False means nothing was drawn and the caller has to draw the picture another way; a picture
// wholly outside the visible area counts as done.
bool drawStretchedPart(RendererNative& rn, SDL_Texture* tex, const SDL_Rect& from,
                       const SDL_Rect& to, const PixelRect& visible, const CopyLook& look) {
  if (!canStretch(rn, tex, from, to)) return false;
  Uint32 format = 0;
  SDL_QueryTexture(tex, &format, nullptr, nullptr, nullptr);
  const PixelRect part = intersection(PixelRect{to.x, to.y, to.w, to.h}, visible);
  if (part.empty()) return true;
  SDL_Texture* band = bandTexture(rn, format, part.w);
  void* pixels = nullptr;
  int pitch = 0;
  if (!band || SDL_LockTexture(tex, &from, &pixels, &pitch) != 0) return false;
  const LinearStretch stretch(from.w, from.h, to.w, to.h);
  // The look goes on the band, since the band is what gets copied to the target.
  look.applyTo(band);
  // A part 70 rows high goes out as bands of 32, 32 and 6 rows.
  for (int y = 0; y < part.h; y += kBandRows) {
    const SDL_Rect rows{0, 0, part.w, std::min(kBandRows, part.h - y)};
    void* out = nullptr;
    int outPitch = 0;
    // Locking waits for the band's last copy to be drawn.
    if (SDL_LockTexture(band, &rows, &out, &outPitch) != 0) break;
    // Offsets count from the scaled picture's corner: with to.x at -100 and the visible area
    // starting at 0, the window starts at column 100.
    stretch.window(static_cast<const uint32_t*>(pixels), pitch, part.x - to.x, part.y - to.y + y,
                   rows.w, rows.h, static_cast<uint32_t*>(out), outPitch);
    SDL_UnlockTexture(band);
    const SDL_Rect at{part.x, part.y + y, rows.w, rows.h};
    SDL_RenderCopy(rn.renderer, band, &rows, &at);
  }
  SDL_UnlockTexture(tex);
  return true;
}

// An empty result means there is no kept copy to use for this draw.
KeptDraw keptScaledCopy(RendererNative& rn, TextureNative& n, SDL_Texture* tex,
                        const SDL_Rect& from, const SDL_Rect& to, const PixelRect& target,
                        bool scaledWhole, uint64_t frame, std::vector<PixelRect>& clips) {
  if (!scaledWhole) return {};
  if (to.w <= 0 || to.h <= 0 || to.w > 16384 || to.h > 16384) return {};
  // Drawn at this size for the third frame running (a picture is drawn once per changed area,
  // so draws are not counted): a size that is being animated is left to SDL.
  if (n.lastW != to.w || n.lastH != to.h || !sameRect(n.lastFrom, from)) {
    n.lastW = to.w, n.lastH = to.h, n.lastFrom = from;
    // A size first seen in frame 10 is steady from frame 12. A texture drawn at two sizes within
    // each frame restarts this count at every draw, so no new copy is made for it.
    n.sizeSince = frame;
  }
  if (n.lastX != to.x || n.lastY != to.y) {
    n.lastX = to.x, n.lastY = to.y;
    n.placeSince = frame;
  }
  const bool steady = frame >= n.sizeSince + 2, placed = frame >= n.placeSince + 2;
  const PixelRect shown = intersection(PixelRect{to.x, to.y, to.w, to.h}, target);
  if (shown.empty()) return {};
  // What shows, from the copy's top left.
  const SDL_Rect seen{shown.x - to.x, shown.y - to.y, shown.w, shown.h};
  // A cut copy serves only while all that shows lies inside the part it was made for.
  const auto holds = [&](const SDL_Rect& part) {
    return contains(PixelRect{part.x, part.y, part.w, part.h},
                    PixelRect{seen.x, seen.y, seen.w, seen.h});
  };
  // Cut to what shows when that spares a quarter of the copy or more.
  const bool worthCutting =
      static_cast<long long>(seen.w) * seen.h * 4 <= static_cast<long long>(to.w) * to.h * 3;
  if (n.scaled) {
    const bool same = n.scaledSize.w == to.w && n.scaledSize.h == to.h &&
                      sameRect(n.scaledFrom, from) && holds(n.scaledPart);
    const bool whole = n.scaledPart.w == to.w && n.scaledPart.h == to.h;
    // A whole copy made while the picture was moving is swapped for a smaller cut one once the
    // place has held.
    const bool recut = same && whole && placed && worthCutting && canStretch(rn, tex, from, to);
    // A matching copy is used even if the size is not steady yet, as when a picture returns to its
    // kept size after a brief change.
    if (same && !recut)
      return {n.scaled,
              {seen.x - n.scaledPart.x, seen.y - n.scaledPart.y, seen.w, seen.h},
              {shown.x, shown.y, shown.w, shown.h}};
    if (!steady) return {};
    SDL_DestroyTexture(n.scaled);
    // Cleared at once, so that a failure to make the new copy leaves no pointer to the destroyed
    // one.
    n.scaled = nullptr;
  }
  if (!steady) return {};
  // A picture that moves keeps a whole copy, which serves every place.
  const SDL_Rect part =
      placed && worthCutting && canStretch(rn, tex, from, to) ? seen : SDL_Rect{0, 0, to.w, to.h};
  SDL_Texture* copy = makeKeptCopy(rn, tex, from, to, part, clips);
  if (!copy) return {};
  n.scaled = copy;
  n.scaledFrom = from;
  n.scaledSize = {0, 0, to.w, to.h};
  n.scaledPart = part;
  // The source is relative to the kept part. A picture 800 wide at x = -100 on a target 500 wide
  // shows columns 100 to 599: read from x = 100 in a whole copy, from x = 0 in a cut one.
  return {copy,
          {seen.x - part.x, seen.y - part.y, seen.w, seen.h},
          {shown.x, shown.y, shown.w, shown.h}};
}

}  // namespace engine
