// Scaled copies in SDL's software renderer, drawn with SDL's own pixels at less cost: stretched
// only where they show, and kept at their drawn size while they hold it. For the renderer's
// .cpp files only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/render/internal/sdlrender.h"
#include "engine/render/pixelrect.h"

namespace engine {

// The colour, alpha and blending of one copy, as SDL applies them to a texture.
struct CopyLook {
  Uint8 r = 255, g = 255, b = 255, a = 255;
  SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
  void applyTo(SDL_Texture* t) const {
    SDL_SetTextureColorMod(t, r, g, b);
    SDL_SetTextureAlphaMod(t, a);
    SDL_SetTextureBlendMode(t, blend);
  }
};

// Where a kept copy is drawn from and to.
struct KeptDraw {
  SDL_Texture* texture = nullptr;
  SDL_Rect from{}, to{};
};

// SDL's smooth scaler and LinearStretch agree on this machine, for whole pictures and parts.
bool stretchMatchesSdl();

// This copy can be stretched here with SDL's own pixels: a smooth one, from pixels the
// renderer can read, in a format SDL's smooth scaler takes as it is.
bool canStretch(const RendererNative& rn, SDL_Texture* tex, const SDL_Rect& from,
                const SDL_Rect& to);

// SDL's software renderer draws a smoothly scaled copy that it scales whole (see below) by
// stretching it into a surface of its drawn size and blitting that: for a picture zoomed in far
// past the screen, a surface of tens of megabytes a draw. The part that can show (`visible`:
// the target and its clip) is stretched here instead, band by band, with SDL's own arithmetic,
// and each band blitted as SDL blits its surface: the same pixels. False when the copy cannot go
// this way (SDL draws it then).
bool drawStretchedPart(RendererNative& rn, SDL_Texture* tex, const SDL_Rect& from,
                       const SDL_Rect& to, const PixelRect& visible, const CopyLook& look);

// SDL's software renderer draws a scaled copy that reaches past its target's edge by scaling
// the whole region into a fresh surface of the drawn size and blitting that, every time. A
// smoothly scaled copy inside the target that no clip cuts goes the same way (scaled into a
// surface of the source's format, then blitted as it is). The same scaled surface, made once
// by SDL itself (a target of the source's format, the region copied in unblended) and kept
// while the picture is drawn at that size, gives the very same pixels for a plain blit: no
// scaling per frame, no scratch memory, and an exact cut by a clip. Where a clip does cut a
// copy inside the target, SDL scales only the part left, which samples differently: that one
// is not kept. No texture when the copy is not such a case, its size is still changing, or the
// scaled copy cannot be made. `target` is the target's box, `scaledWhole` whether SDL scales
// this copy whole (it reaches past the target, or no clip a full redraw has there cuts it),
// `frame` the renderer's frame, `clips` its clip stack (put back after the copy is made on a
// target of its own).
KeptDraw keptScaledCopy(RendererNative& rn, TextureNative& n, SDL_Texture* tex,
                        const SDL_Rect& from, const SDL_Rect& to, const PixelRect& target,
                        bool scaledWhole, uint64_t frame, std::vector<PixelRect>& clips);

}  // namespace engine
