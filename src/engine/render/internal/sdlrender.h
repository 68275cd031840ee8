// The SDL objects behind the renderer and textures, for the engine's own .cpp files (and the
// benchmarks' bare-SDL baselines). Nothing outside the engine includes this.
#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace engine {

struct RendererNative {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;  // the headless target
  // Software renderer: LinearStretch gives SDL's own scaled pixels, and the bands it fills.
  bool exactStretch = false;
  std::vector<SDL_Texture*> bands;
};

struct TextureNative {
  SDL_Surface* surface = nullptr;  // decoded pixels until they go to the GPU
  SDL_Texture* texture = nullptr;
  SDL_Renderer* owner = nullptr;
  // Every pixel opaque (known once the texture is made): a plain copy draws it as blending would.
  bool opaque = false;
  // The software renderer's scaled copy of `scaledFrom`, kept while it is drawn at one size
  // (see the renderer's copies), and the size and region of the last scaled draw.
  SDL_Texture* scaled = nullptr;
  SDL_Rect scaledFrom{0, 0, 0, 0};
  // The drawn size of that copy, and the part of it kept (from its top left): a layer larger
  // than the target that holds its place keeps only what shows.
  SDL_Rect scaledSize{0, 0, 0, 0}, scaledPart{0, 0, 0, 0};
  int lastX = 0, lastY = 0;
  uint64_t placeSince = 0;  // the frame in which the copy was first drawn at its place
  int lastW = 0, lastH = 0;
  SDL_Rect lastFrom{0, 0, 0, 0};
  uint64_t sizeSince = 0;  // the renderer's frame in which that size was first drawn
  // A picture read from a file (`Texture::path`) may give its own pixels back while only its
  // kept scaled copy is drawn, and read them again when something else needs them.
  bool fromFile = false, sourceDropped = false, rereadFailed = false;
  uint64_t sourceDrawn = 0;  // the renderer's frame in which the pixels themselves were last drawn
};

// Takes ownership of the surface; the GPU texture is made on first use.
std::shared_ptr<Texture> textureFromSurface(SDL_Surface* surface, float density = 1.f);
// A texture made by SDL (a render target of `owner`); it takes ownership.
std::shared_ptr<Texture> textureFromSdl(SDL_Texture* texture, SDL_Renderer* owner, int w, int h,
                                        float density = 1.f);
// The decoded pixels while they have not gone to the GPU (fresh loads and captures), for work
// that reads or reshapes them (masks); null afterwards.
SDL_Surface* cpuPixels(const Texture& t);
// The texture for this renderer, created (and the decoded pixels freed) on first call; a
// picture that gave its pixels back reads its file again.
SDL_Texture* sdlTexture(Texture& t, SDL_Renderer* r);

inline SDL_Renderer* sdlRenderer(const Renderer& r) { return r.native().renderer; }
inline SDL_Window* sdlWindow(const Renderer& r) { return r.native().window; }

}  // namespace engine
