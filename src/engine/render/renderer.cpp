// Drawing the display tree with SDL_Renderer; see renderer.h.
#include "engine/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/render/copyplace.h"
#include "engine/render/internal/scaledcopies.h"
#include "engine/render/internal/sdlrender.h"
#include "engine/render/texture.h"

namespace engine {

uint8_t colorByte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

namespace {
Renderer* gCurrent = nullptr;
constexpr float kEps = 1e-4f;

SDL_BlendMode sdlBlend(BlendMode m) {
  return m == BlendMode::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

Uint8 byte(float v) { return colorByte(v); }

// Our vertices are SDL's, field for field, so a list goes to SDL without a copy.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, uv) == offsetof(SDL_Vertex, tex_coord));

// Without a GPU, OpenGL runs on a CPU rasteriser (Mesa's llvmpipe): measured against SDL's own
// software renderer in a window it drew our screens no faster and cost tens of MB more (its
// shader compiler). So the software renderer is taken when there is no GPU to draw with; a
// renderer asked for by name (SDL_RENDER_DRIVER) is left to SDL.
bool rendererAskedFor() {
  const char* h = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return h && *h;
}

bool preferSoftwareRenderer() {
  if (rendererAskedFor()) return false;
#if defined(__linux__)
  // No DRM device: every OpenGL there is would rasterise on the CPU. Asking GL itself would
  // load the driver first, the memory we mean to save.
  const char* video = SDL_GetCurrentVideoDriver();
  if (video && (SDL_strcmp(video, "x11") == 0 || SDL_strcmp(video, "wayland") == 0)) {
    std::error_code none;
    bool anyDevice = false;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", none)) {
      const std::string name = e.path().filename().string();
      anyDevice = anyDevice || name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0;
    }
    if (!anyDevice) return true;
  }
#endif
  return false;
}

// An OpenGL renderer whose driver names a CPU rasteriser.
bool rasterisesOnCpu(SDL_Renderer* r) {
  if (rendererAskedFor()) return false;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) != 0 || SDL_strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned kGlRenderer = 0x1F01;
  const char* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
  if (!name) return false;
  for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (SDL_strstr(name, cpu)) return true;
  return false;
}

void initImageCodecs() {
  static bool done = false;
  if (done) return;
  done = true;
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}
// The pixels a triangle list covers, by its bounding box: what an uncut draw costs.
float vertexPixels(const SDL_Vertex* v, int n) {
  if (n <= 0) return 0;
  float x0 = v[0].position.x, x1 = x0, y0 = v[0].position.y, y1 = y0;
  for (int i = 1; i < n; ++i) {
    x0 = std::min(x0, v[i].position.x), x1 = std::max(x1, v[i].position.x);
    y0 = std::min(y0, v[i].position.y), y1 = std::max(y1, v[i].position.y);
  }
  return (x1 - x0) * (y1 - y0);
}

}  // namespace

std::unique_ptr<Renderer> Renderer::createHeadless(int w, int h) {
  initImageCodecs();
  std::unique_ptr<Renderer> r(new Renderer());
  RendererNative& n = *r->native_;
  n.surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32,
                                             SDL_PIXELFORMAT_ARGB8888);
  if (n.surface) n.renderer = SDL_CreateSoftwareRenderer(n.surface);
  if (!n.renderer) {
    log(std::string("Render: cannot create the software renderer: ") + SDL_GetError());
    return nullptr;
  }
  r->software_ = true;
  n.exactStretch = stretchMatchesSdl();
  r->directAreas_ = n.exactStretch;
  r->damage_.setWholePixelCopies(true);
  gCurrent = r.get();
  return r;
}

std::unique_ptr<Renderer> Renderer::createWindow(const std::string& title, int w, int h,
                                                 bool fullscreen) {
  initImageCodecs();
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log(std::string("Render: no video: ") + SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<Renderer> r(new Renderer());
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  RendererNative& n = *r->native_;
  n.window =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!n.window) {
    log(std::string("Render: cannot open a window: ") + SDL_GetError());
    return nullptr;
  }
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool software =
      preferSoftwareRenderer() || (named && SDL_strcasecmp(named, "software") == 0);
  // SDL would otherwise show the software renderer's pixels through an OpenGL texture on X11,
  // loading the very driver we stay clear of; a setting from outside still wins.
  if (software) SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (!preferSoftwareRenderer()) {
    n.renderer = SDL_CreateRenderer(n.window, -1, SDL_RENDERER_ACCELERATED);
    if (n.renderer && rasterisesOnCpu(n.renderer)) {
      // A GL context is already made on this window; a fresh window takes the software one.
      SDL_DestroyRenderer(n.renderer);
      n.renderer = nullptr;
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
      SDL_DestroyWindow(n.window);
      n.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                  h, flags);
      if (!n.window) {
        log(std::string("Render: cannot open a window: ") + SDL_GetError());
        return nullptr;
      }
    }
  }
  if (!n.renderer) n.renderer = SDL_CreateRenderer(n.window, -1, SDL_RENDERER_SOFTWARE);
  if (!n.renderer) {
    log(std::string("Render: cannot create a renderer: ") + SDL_GetError());
    return nullptr;
  }
  r->software_ = r->backendName() == "software";
  n.exactStretch = r->software_ && stretchMatchesSdl();
  r->directAreas_ = n.exactStretch;
  r->damage_.setWholePixelCopies(r->software_);
  gCurrent = r.get();
  return r;
}

Renderer::Renderer() : native_(std::make_unique<RendererNative>()) {}

Renderer::~Renderer() {
  if (gCurrent == this) gCurrent = nullptr;
  canvas_.reset();
  scratch_.reset();
  for (SDL_Texture* t : native_->bands) SDL_DestroyTexture(t);
  if (native_->renderer) SDL_DestroyRenderer(native_->renderer);
  textures().dropGpuTextures(*this);
  if (native_->surface) SDL_FreeSurface(native_->surface);
  if (native_->window) SDL_DestroyWindow(native_->window);
}

Renderer* Renderer::current() { return gCurrent; }

bool Renderer::isHeadless() const { return native_->window == nullptr; }

namespace {
// The window's size in its own units, or the headless surface's.
SDL_Point windowSize(const RendererNative& n) {
  SDL_Point p{0, 0};
  if (n.window)
    SDL_GetWindowSize(n.window, &p.x, &p.y);
  else if (n.surface)
    p = {n.surface->w, n.surface->h};
  return p;
}
}  // namespace

int Renderer::windowWidth() const { return windowSize(*native_).x; }
int Renderer::windowHeight() const { return windowSize(*native_).y; }

void Renderer::setWindowSize(int w, int h) {
  if (native_->window) SDL_SetWindowSize(native_->window, w, h);
}

uint32_t Renderer::windowId() const {
  return native_->window ? SDL_GetWindowID(native_->window) : 0;
}

std::string Renderer::backendName() const {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(native_->renderer, &info) != 0) return "unknown";
  return info.name;
}

int Renderer::pixelWidth() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(native_->renderer, &w, &h);
  return w;
}

int Renderer::pixelHeight() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(native_->renderer, &w, &h);
  return h;
}

void Renderer::setView(float scale, float originX, float originY) {
  scale_ = scale;
  originX_ = originX;
  originY_ = originY;
  view_ = Matrix{scale, 0, 0, scale, -originX * scale, -originY * scale};
  invalidate();
  setDisplayDirty(true);
}

void Renderer::drawTree(const DisplayObject& root) {
  ++frames_;
  SDL_SetRenderDrawColor(native_->renderer, byte(clear_.r), byte(clear_.g), byte(clear_.b),
                         byte(clear_.a));
  SDL_RenderClear(native_->renderer);
  current_ = view_;
  // The headless surface is the canvas: what changes next is measured from this picture.
  if (isHeadless() && targets_.empty()) damage_.update(root, view_, pixelWidth(), pixelHeight());
  if (root.isVisible() && root.alpha() > 0) {
    // The root's own matrix is applied by its draw (a group) like any other object's.
    root.draw(*this, 1.f);
  }
}

void Renderer::present() { SDL_RenderPresent(native_->renderer); }

bool Renderer::drawsOnWindowSurface() const { return native_->window && software_; }

void Renderer::drawFrame(const DisplayObject& root) {
  drawChanged(root);
  SDL_Renderer* sr = native_->renderer;
  if (drawsOnWindowSurface()) {
    // Only what changed goes to the screen.
    SDL_RenderFlush(sr);
    std::vector<SDL_Rect> rects;
    for (const PixelRect& a : drawn_) rects.push_back({a.x, a.y, a.w, a.h});
    if (!rects.empty() && SDL_UpdateWindowSurfaceRects(native_->window, rects.data(),
                                                       static_cast<int>(rects.size())) != 0)
      present();
    return;
  }
  if (native_->window && canvas_) {
    // The canvas replaces the window's picture: no blending needed.
    if (SDL_Texture* c = sdlTexture(*canvas_, sr)) {
      SDL_SetTextureBlendMode(c, SDL_BLENDMODE_NONE);
      SDL_SetTextureAlphaMod(c, 255);
      SDL_SetTextureColorMod(c, 255, 255, 255);
      SDL_RenderCopy(sr, c, nullptr, nullptr);
    }
  } else if (native_->window) {
    drawTree(root);  // no canvas could be made: the whole tree, as every frame
  }
  present();
}

bool Renderer::ensureCanvas() {
  const int w = pixelWidth(), h = pixelHeight();
  if (canvas_ && canvas_->pixelWidth() == w && canvas_->pixelHeight() == h) return true;
  canvas_ = createTarget(w, h);
  invalidate();
  return canvas_ != nullptr;
}

void Renderer::drawChanged(const DisplayObject& root) {
  ++frames_;
  drawn_.clear();
  if (native_->window && !drawsOnWindowSurface()) {
    if (!ensureCanvas()) return;
    pushTarget(*canvas_);
  }
  const auto& areas = damage_.update(root, view_, pixelWidth(), pixelHeight());
  drawRegions(root, areas);
  if (native_->window && !drawsOnWindowSurface()) popTarget();
  // A scratch canvas no area has needed for a few seconds is let go (a screen's worth of pixels).
  constexpr uint64_t kScratchIdleFrames = 90;
  if (directAreas_ && scratch_ && frames_ > scratchUsed_ + kScratchIdleFrames) scratch_.reset();
}

void Renderer::drawRegions(const DisplayObject& root, const std::vector<PixelRect>& changed) {
  const int w = pixelWidth(), h = pixelHeight();
  // Each area is drawn on its own, but in software the draws a clip would change (scaled
  // pictures inside the screen, turned ones) run whole for every area: when the last frame
  // says they cost more than the pixels joining the areas adds, one box around them all is
  // cheaper. Either way the pixels are those of a full redraw.
  std::vector<PixelRect> areas = changed;
  if (software_ && areas.size() > 1) {
    PixelRect all;
    double separate = 0;
    for (const PixelRect& a : areas) {
      all = unite(all, a);
      separate += static_cast<double>(area(a)) + uncutPerArea_;
    }
    if (static_cast<double>(area(all)) + uncutPerArea_ < separate) areas.assign(1, all);
  }
  long long covered = 0;
  for (const PixelRect& a : areas) covered += area(a);
  if (covered > DamageTracker::kFullShare * w * h) return drawWhole(root);
  for (const PixelRect& a : areas)
    if (a.x <= 0 && a.y <= 0 && a.x + a.w >= w && a.y + a.h >= h) return drawWhole(root);
  if (areas.empty()) return;
  drawn_ = areas;
  uncutPixels_ = 0;
  for (const PixelRect& a : areas) {
    uncutMissed_ = false;
    if (!drawArea(root, a, !directAreas_)) return drawWhole(root);
    // A call the area's clip would change: the area again, through the scratch canvas.
    if (uncutMissed_ && !drawArea(root, a, true)) return drawWhole(root);
  }
  uncutPerArea_ = uncutPixels_ / static_cast<double>(areas.size());
}

bool Renderer::drawArea(const DisplayObject& root, const PixelRect& a, bool throughScratch) {
  const int w = pixelWidth(), h = pixelHeight();
  SDL_Renderer* sr = native_->renderer;
  if (throughScratch) {
    if (!scratch_ || scratch_->pixelWidth() != w || scratch_->pixelHeight() != h)
      scratch_ = createTarget(w, h);
    if (!scratch_) return false;
    pushTarget(*scratch_);
    scratchUsed_ = frames_;
  }
  onScratch_ = throughScratch;
  cull_ = &a;
  pushClip(a);
  // The clear colour replaces what was there, as a full redraw's clear does (SDL's clear
  // would ignore the clip).
  SDL_SetRenderDrawBlendMode(sr, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(sr, byte(clear_.r), byte(clear_.g), byte(clear_.b), byte(clear_.a));
  const SDL_Rect r{a.x, a.y, a.w, a.h};
  SDL_RenderFillRect(sr, &r);
  current_ = view_;
  if (root.isVisible() && root.alpha() > 0) root.draw(*this, 1.f);
  popClip();
  cull_ = nullptr;
  onScratch_ = false;
  if (!throughScratch) return true;
  popTarget();
  // Only the area goes to the canvas, as it is.
  SDL_Texture* t = sdlTexture(*scratch_, sr);
  if (!t) return true;
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
  SDL_SetTextureAlphaMod(t, 255);
  SDL_SetTextureColorMod(t, 255, 255, 255);
  SDL_RenderCopy(sr, t, &r, &r);
  return true;
}

// After this many frames in which a picture read from a file was drawn only through its kept
// scaled copy, its own pixels are given back (read again from the file if they are needed).
constexpr uint64_t kSourceIdleFrames = 90;
// Only large pictures (full-screen layers) do: reading a small one again while it scrolls in
// and out of a clip would cost more than it saves.
constexpr long long kSourceDropPixels = 512 * 512;

// An unturned copy of `src` (null: the whole texture) into `dst`, the same pixels whether or not
// a partial redraw cuts it. `tex` is null when the picture gave its pixels back; `source` gets
// them again.
struct RendererAccess {
  template <typename Source>
  static void copyUnturned(Renderer& self, Texture& t, SDL_Texture* tex, const SDL_Rect* src,
                           const SDL_FRect& dst, const CopyLook& look, Source&& source);
  // An area drawn straight on the canvas: the calls below give a full redraw's pixels there.
  static bool drawingStraight(const Renderer& self) {
    return self.directAreas_ && self.cull_ && !self.onScratch_;
  }
  // The clip a full redraw has where the renderer draws now (none: the whole target).
  static std::optional<PixelRect> fullRedrawClip(const Renderer& self) {
    if (!self.cull_) return self.currentClip();
    return self.uncut_.empty() ? std::nullopt : self.uncut_.back();
  }
  // SDL scales this copy whole: it reaches past the target, or no clip a full redraw has cuts it.
  static bool scaledWhole(const Renderer& self, const PixelRect& box) {
    const std::optional<PixelRect> full = fullRedrawClip(self);
    return !full || contains(*full, box) || !contains(targetBox(self), box);
  }
  static PixelRect targetBox(const Renderer& self) {
    return {0, 0, self.targetWidth(), self.targetHeight()};
  }
  // What can show of a draw now: the target within the current clip.
  static PixelRect visibleArea(const Renderer& self) {
    const std::optional<PixelRect> clip = self.currentClip();
    return clip ? intersection(targetBox(self), *clip) : targetBox(self);
  }
  // A scaled copy drawn from the stretch SDL itself would make: one it scales whole, anywhere;
  // one a full redraw's clip cuts, in an area drawn straight. False when it cannot be (SDL, or
  // the scratch canvas, draws it then).
  static bool stretchAsSdl(Renderer& self, SDL_Texture* tex, const SDL_Rect& from,
                           const SDL_Rect& to, const CopyLook& look);
  // A scaled copy SDL would draw through its clipped blit (inside the target, cut by the clip
  // a full redraw has there), drawn as that blit is; false when it cannot be.
  static bool clippedStretch(Renderer& self, SDL_Texture* tex, const SDL_Rect& from,
                             const SDL_Rect& to, const PixelRect& fullClip, const CopyLook& look);
  // SDL_RenderCopyF of a whole-pixel source region to `dst`, as the software renderer draws it.
  static void copyAsSdl(Renderer& self, SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst,
                        const CopyLook& look);
  // SDL_RenderGeometry with int indices, as the software renderer draws it: a pair of triangles
  // forming an upright rectangle of one colour becomes a copy or a fill, the rest triangles.
  static void geometry(Renderer& self, SDL_Texture* tex, const SDL_Vertex* v, int count,
                       const int* indices, int indexCount);
};

bool RendererAccess::clippedStretch(Renderer& self, SDL_Texture* tex, const SDL_Rect& from,
                                    const SDL_Rect& to, const PixelRect& fullClip,
                                    const CopyLook& look) {
  // SDL_PrivateUpperBlitScaled's arithmetic, in doubles and rounded as it rounds: the source
  // region left by the clip is stretched to the part of the copy the clip leaves.
  const PixelRect clip = intersection(fullClip, targetBox(self));
  const double scaleW = static_cast<double>(to.w) / from.w;
  const double scaleH = static_cast<double>(to.h) / from.h;
  double dx0 = to.x - clip.x, dy0 = to.y - clip.y;
  double dx1 = dx0 + to.w, dy1 = dy0 + to.h;
  double sx0 = from.x, sy0 = from.y, sx1 = sx0 + from.w, sy1 = sy0 + from.h;
  if (dx0 < 0) sx0 -= dx0 / scaleW, dx0 = 0;
  if (dx1 > clip.w) sx1 -= (dx1 - clip.w) / scaleW, dx1 = clip.w;
  if (dy0 < 0) sy0 -= dy0 / scaleH, dy0 = 0;
  if (dy1 > clip.h) sy1 -= (dy1 - clip.h) / scaleH, dy1 = clip.h;
  dx0 += clip.x, dx1 += clip.x, dy0 += clip.y, dy1 += clip.y;
  int texW = 0, texH = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &texW, &texH);
  const PixelRect fromPart = intersection(
      {static_cast<int>(std::round(sx0)), static_cast<int>(std::round(sy0)),
       static_cast<int>(std::round(sx1 - sx0)), static_cast<int>(std::round(sy1 - sy0))},
      {0, 0, texW, texH});
  const PixelRect toPart = intersection(
      {static_cast<int>(std::round(dx0)), static_cast<int>(std::round(dy0)),
       static_cast<int>(std::round(dx1 - dx0)), static_cast<int>(std::round(dy1 - dy0))},
      clip);
  if (toPart.empty() || fromPart.empty()) return true;  // SDL draws nothing
  const SDL_Rect f{fromPart.x, fromPart.y, fromPart.w, fromPart.h};
  const SDL_Rect t{toPart.x, toPart.y, toPart.w, toPart.h};
  return drawStretchedPart(*self.native_, tex, f, t, visibleArea(self), look);
}

bool RendererAccess::stretchAsSdl(Renderer& self, SDL_Texture* tex, const SDL_Rect& from,
                                  const SDL_Rect& to, const CopyLook& look) {
  if (scaledWhole(self, {to.x, to.y, to.w, to.h}))
    return drawStretchedPart(*self.native_, tex, from, to, visibleArea(self), look);
  return drawingStraight(self) && clippedStretch(self, tex, from, to, *fullRedrawClip(self), look);
}

void RendererAccess::copyAsSdl(Renderer& self, SDL_Texture* tex, const SDL_Rect& src,
                               const SDL_FRect& dst, const CopyLook& look) {
  int texW = 0, texH = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &texW, &texH);
  const PixelRect from = intersection({src.x, src.y, src.w, src.h}, {0, 0, texW, texH});
  if (from.empty()) return;
  const SDL_Rect f{from.x, from.y, from.w, from.h};
  const SDL_Rect to{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                    static_cast<int>(dst.h)};
  if (!intersects(targetBox(self), {to.x, to.y, to.w, to.h})) return;
  look.applyTo(tex);
  if (to.w == f.w && to.h == f.h) {
    SDL_RenderCopyF(self.native_->renderer, tex, &f, &dst);  // 1:1 copies cut exactly
    return;
  }
  if (!stretchAsSdl(self, tex, f, to, look)) self.uncutMissed_ = true;
}

void RendererAccess::geometry(Renderer& self, SDL_Texture* tex, const SDL_Vertex* v, int count,
                              const int* indices, int indexCount) {
  SDL_Renderer* sr = self.native_->renderer;
  if (!drawingStraight(self)) {
    SDL_RenderGeometry(sr, tex, v, count, indices, indexCount);
    return;
  }
  // What SDL refuses, it refuses here too.
  if (!indices || indexCount % 3 != 0 || count < 3) {
    SDL_RenderGeometry(sr, tex, v, count, indices, indexCount);
    return;
  }
  for (int i = 0; i < indexCount; ++i)
    if (indices[i] < 0 || indices[i] >= count) return;
  if (tex)
    for (int i = 0; i < count; ++i)
      if (v[i].tex_coord.x < 0 || v[i].tex_coord.y < 0 || v[i].tex_coord.x > 1 ||
          v[i].tex_coord.y > 1)
        return;
  int texW = 0, texH = 0;
  if (tex) SDL_QueryTexture(tex, nullptr, nullptr, &texW, &texH);
  SDL_BlendMode drawBlend = SDL_BLENDMODE_NONE;
  Uint8 dr = 0, dg = 0, db = 0, da = 0;
  SDL_GetRenderDrawBlendMode(sr, &drawBlend);
  SDL_GetRenderDrawColor(sr, &dr, &dg, &db, &da);
  const auto triangle = [&](const int(&k)[3]) {
    const SDL_Vertex one[3] = {v[k[0]], v[k[1]], v[k[2]]};
    const int idx[3] = {0, 1, 2};
    SDL_RenderGeometry(sr, tex, one, 3, idx, 3);
  };
  const auto sameColor = [](const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
  };
  int prev[3] = {-1, -1, -1};
  for (int i = 0; i < indexCount; i += 3) {
    const int k[3] = {indices[i], indices[i + 1], indices[i + 2]};
    if (prev[0] == -1) {
      prev[0] = k[0], prev[1] = k[1], prev[2] = k[2];
      continue;
    }
    int shared = 0;
    for (int p : prev)
      if (p == k[0] || p == k[1] || p == k[2]) ++shared;
    bool quad = shared == 2;
    int a = -1, b = -1, c = -1, c2 = -1;
    if (quad) {
      const float x0 = v[k[0]].position.x, y0 = v[k[0]].position.y;
      const float x1 = v[k[1]].position.x, y1 = v[k[1]].position.y;
      const float x2 = v[k[2]].position.x, y2 = v[k[2]].position.y;
      // Top left and bottom right, picked as SDL picks them.
      if (x0 <= x1 && y0 <= y1)
        a = (x0 <= x2 && y0 <= y2) ? k[0] : k[2];
      else
        a = (x1 <= x2 && y1 <= y2) ? k[1] : k[2];
      if (x0 >= x1 && y0 >= y1)
        b = (x0 >= x2 && y0 >= y2) ? k[0] : k[2];
      else
        b = (x1 >= x2 && y1 >= y2) ? k[1] : k[2];
      c = (k[0] != a && k[0] != b) ? k[0] : (k[1] != a && k[1] != b) ? k[1] : k[2];
      c2 = (prev[0] != a && prev[0] != b)   ? prev[0]
           : (prev[1] != a && prev[1] != b) ? prev[1]
                                            : prev[2];
      const auto upright = [&](int third) {
        const SDL_FPoint& pa = v[a].position;
        const SDL_FPoint& pb = v[b].position;
        const SDL_FPoint& pc = v[third].position;
        return (pa.x == pc.x && pb.y == pc.y) || (pa.y == pc.y && pb.x == pc.x);
      };
      quad = upright(c) && upright(c2);
    }
    if (quad)
      quad = sameColor(v[a].color, v[b].color) && sameColor(v[a].color, v[c].color) &&
             sameColor(v[a].color, v[c2].color);
    if (!quad) {
      triangle(prev);
      prev[0] = k[0], prev[1] = k[1], prev[2] = k[2];
      continue;
    }
    const SDL_Color col = v[k[0]].color;
    SDL_Rect s{};
    if (tex) {
      s.x = static_cast<int>(v[a].tex_coord.x * texW);
      s.y = static_cast<int>(v[a].tex_coord.y * texH);
      s.w = static_cast<int>(v[b].tex_coord.x * texW - s.x);
      s.h = static_cast<int>(v[b].tex_coord.y * texH - s.y);
    }
    const SDL_FRect d{v[a].position.x, v[a].position.y, v[b].position.x - v[a].position.x,
                      v[b].position.y - v[a].position.y};
    if (tex && s.w != 0 && s.h != 0) {
      SDL_SetTextureAlphaMod(tex, col.a);
      SDL_SetTextureColorMod(tex, col.r, col.g, col.b);
      if (s.w > 0 && s.h > 0) {
        CopyLook look{col.r, col.g, col.b, col.a, SDL_BLENDMODE_BLEND};
        SDL_GetTextureBlendMode(tex, &look.blend);
        copyAsSdl(self, tex, s, d, look);
      } else {
        int flip = SDL_FLIP_NONE;
        if (s.w < 0) flip |= SDL_FLIP_HORIZONTAL, s.w = -s.w, s.x -= s.w;
        if (s.h < 0) flip |= SDL_FLIP_VERTICAL, s.h = -s.h, s.y -= s.h;
        SDL_RenderCopyExF(sr, tex, &s, &d, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
      }
    } else if (d.w != 0.f && d.h != 0.f) {
      SDL_SetRenderDrawBlendMode(sr, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(sr, col.r, col.g, col.b, col.a);
      SDL_RenderFillRectF(sr, &d);
    }
    prev[0] = -1;
  }
  if (prev[0] != -1) triangle(prev);
  SDL_SetRenderDrawBlendMode(sr, drawBlend);
  SDL_SetRenderDrawColor(sr, dr, dg, db, da);
}

template <typename Source>
void RendererAccess::copyUnturned(Renderer& self, Texture& t, SDL_Texture* tex, const SDL_Rect* src,
                                  const SDL_FRect& dst, const CopyLook& look, Source&& source) {
  SDL_Renderer* sr = self.native_->renderer;
  TextureNative& n = t.native();
  const SDL_Rect from = src ? *src : SDL_Rect{0, 0, t.pixelWidth(), t.pixelHeight()};
  // The software renderer places and sizes a copy at whole pixels, truncated.
  const SDL_Rect to{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                    static_cast<int>(dst.h)};
  if (to.w != from.w || to.h != from.h) {
    if (self.software_) {
      const PixelRect target = targetBox(self);
      const PixelRect box{to.x, to.y, to.w, to.h};
      if (!intersects(target, box)) return;  // nothing of it can show
      const bool whole = scaledWhole(self, box);
      RendererNative& rn = *self.native_;
      KeptDraw kept =
          keptScaledCopy(rn, n, tex, from, to, target, whole, self.frames_, self.clips_);
      if (!kept.texture && !tex) {
        // A new size or place that needs the pixels themselves.
        tex = source();
        if (tex)
          kept = keptScaledCopy(rn, n, tex, from, to, target, whole, self.frames_, self.clips_);
      }
      if (kept.texture) {
        look.applyTo(kept.texture);
        SDL_RenderCopy(sr, kept.texture, &kept.from, &kept.to);
        if (n.fromFile && n.texture && n.owner == sr &&
            static_cast<long long>(t.pixelWidth()) * t.pixelHeight() >= kSourceDropPixels &&
            self.frames_ >= n.sourceDrawn + kSourceIdleFrames) {
          SDL_DestroyTexture(n.texture);
          n.texture = nullptr;
          n.sourceDropped = true;
        }
        return;
      }
      if (!tex) tex = source();
      if (!tex) return;
      if (stretchAsSdl(self, tex, from, to, look)) {
        n.sourceDrawn = self.frames_;
        return;
      }
    }
  }
  if (!tex) tex = source();
  if (!tex) return;
  n.sourceDrawn = self.frames_;
  if (to.w == from.w && to.h == from.h) {
    SDL_RenderCopyF(sr, tex, src, &dst);  // 1:1 copies cut exactly
    return;
  }
  self.withoutCut(dst.w * dst.h, [&] { SDL_RenderCopyF(sr, tex, src, &dst); });
}

void Renderer::withoutCut(float pixels, const std::function<void()>& draw, bool exactUnderClip) {
  // A clip does not change what the GPU renderers sample.
  if (!cull_ || uncut_.empty() || !software_) return draw();
  if (directAreas_ && !onScratch_) {
    if (exactUnderClip) return draw();
    uncutMissed_ = true;
    return;
  }
  uncutPixels_ += pixels;
  SDL_Renderer* sr = native_->renderer;
  if (const auto& outer = uncut_.back()) {
    const SDL_Rect c{outer->x, outer->y, std::max(outer->w, 0), std::max(outer->h, 0)};
    SDL_RenderSetClipRect(sr, &c);
  } else {
    SDL_RenderSetClipRect(sr, nullptr);
  }
  draw();
  applyClip();
}

void Renderer::drawWhole(const DisplayObject& root) {
  clear(clear_);
  current_ = view_;
  if (root.isVisible() && root.alpha() > 0) root.draw(*this, 1.f);
  drawn_.assign(1, PixelRect{0, 0, pixelWidth(), pixelHeight()});
}

std::vector<uint32_t> Renderer::canvasPixels() {
  const bool onTarget = native_->window && !drawsOnWindowSurface();
  if (onTarget) {
    if (!canvas_) return {};
    pushTarget(*canvas_);
  }
  std::vector<uint32_t> px = readPixels();
  if (onTarget) popTarget();
  return px;
}

bool Renderer::saveScreenshot(const DisplayObject& root, const std::string& path) {
  drawTree(root);
  const int w = pixelWidth(), h = pixelHeight();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool ok = s &&
            SDL_RenderReadPixels(native_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels,
                                 s->pitch) == 0 &&
            IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) log("Render: cannot save the screenshot " + path + ": " + SDL_GetError());
  if (s) SDL_FreeSurface(s);
  if (native_->window) present();
  return ok;
}

std::shared_ptr<Texture> Renderer::capture(const DisplayObject& object, const Rect& rect) {
  // Sizes are checked as floats first: an infinite or huge one cannot be made an int.
  const float fw = std::ceil(rect.width() * scale_ - 1e-3f),
              fh = std::ceil(rect.height() * scale_ - 1e-3f);
  if (!(fw > 0 && fh > 0 && fw <= 16384 && fh <= 16384)) {
    log("Render: nothing to capture in an empty or huge rectangle");
    return nullptr;
  }
  const int w = static_cast<int>(fw), h = static_cast<int>(fh);
  SDL_Texture* target = SDL_CreateTexture(native_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, w, h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Texture* previous = SDL_GetRenderTarget(native_->renderer);
  std::optional<std::vector<PixelRect>> savedClips;
  std::vector<std::optional<PixelRect>> savedUncut;
  const PixelRect* savedCull = nullptr;
  bool ok = target && s && SDL_SetRenderTarget(native_->renderer, target) == 0;
  if (ok) {
    SDL_SetRenderDrawColor(native_->renderer, 0, 0, 0, 0);
    SDL_RenderClear(native_->renderer);
    const Matrix saved = current_;
    // Clips drawn on the screen do not reach the capture.
    savedClips = std::move(clips_);
    clips_.clear();
    savedUncut = std::move(uncut_);
    uncut_.clear();
    savedCull = cull_;
    cull_ = nullptr;
    clippedOut_ = false;
    // The rectangle's corner at pixel (0, 0); the object keeps its place in the tree.
    current_ = Matrix{scale_, 0, 0, scale_, -rect.xMin * scale_, -rect.yMin * scale_};
    if (const Group* p = object.parent()) current_ = current_ * p->contentMatrix();
    if (object.isVisible() && object.alpha() > 0) object.draw(*this, 1.f);
    current_ = saved;
    ok = SDL_RenderReadPixels(native_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels,
                              s->pitch) == 0;
  }
  SDL_SetRenderTarget(native_->renderer, previous);
  if (savedClips) {
    clips_ = std::move(*savedClips);
    uncut_ = std::move(savedUncut);
    cull_ = savedCull;
    applyClip();
  }
  if (target) SDL_DestroyTexture(target);
  if (!ok) {
    log(std::string("Render: cannot capture: ") + SDL_GetError());
    if (s) SDL_FreeSurface(s);
    return nullptr;
  }
  return textureFromSurface(s, scale_);
}

void Renderer::setFullscreen(bool on) {
  if (!native_->window || on == isFullscreen()) return;
  if (on) SDL_GetWindowSize(native_->window, &windowedW_, &windowedH_);
  SDL_SetWindowFullscreen(native_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Not every window manager (or none at all) gives the window its size back.
  if (!on && windowedW_ > 0 && windowedH_ > 0)
    SDL_SetWindowSize(native_->window, windowedW_, windowedH_);
  setDisplayDirty(true);
}

bool Renderer::isFullscreen() const {
  return native_->window && (SDL_GetWindowFlags(native_->window) &
                             (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP));
}

void Renderer::drawGroup(const Group& g, float alpha) {
  const Matrix saved = current_;
  current_ = current_ * g.localMatrix();
  for (const auto& c : g.children()) {
    if (!c->isVisible() || c->alpha() <= 0) continue;
    if (cull_) {
      if (const PixelRect* box = damage_.boxOf(*c); box && !intersects(*box, *cull_)) continue;
    }
    c->draw(*this, alpha);
  }
  current_ = saved;
}

void Renderer::drawTexture(const DisplayObject& o, Texture& t, const Rect& box, float alpha,
                           const Color& tint) {
  copyTexture(o, t, nullptr, box, alpha, tint);
}

void Renderer::drawTextureRegion(const DisplayObject& o, Texture& t, const Rect& pixels,
                                 const Rect& box, float alpha, const Color& tint) {
  copyTexture(o, t, &pixels, box, alpha, tint);
}

void Renderer::copyTexture(const DisplayObject& o, Texture& t, const Rect* pixels, const Rect& box,
                           float alpha, const Color& tint) {
  if (clippedOut_ || box.width() <= 0 || box.height() <= 0) return;
  TextureNative& n = t.native();
  // A picture drawn only through its kept scaled copy may have given its own pixels back.
  SDL_Texture* tex = n.sourceDropped ? nullptr : sdlTexture(t, native_->renderer);
  if (!tex && !n.sourceDropped) return;
  const Matrix m = pixelMatrix(o);
  // Blending an opaque picture at full alpha gives its own pixels; SDL's software blending
  // of a picture without an alpha channel is its slowest path, so it is plainly copied.
  CopyLook look;
  look.a = byte(alpha * tint.a);
  look.r = byte(tint.r), look.g = byte(tint.g), look.b = byte(tint.b);
  const bool replaces = o.blendMode() == BlendMode::Normal && look.a == 255 && n.opaque;
  look.blend = replaces ? SDL_BLENDMODE_NONE : sdlBlend(o.blendMode());
  if (tex) look.applyTo(tex);
  const auto source = [&]() -> SDL_Texture* {
    if (!tex) {
      tex = sdlTexture(t, native_->renderer);
      if (tex) look.applyTo(tex);
    }
    if (tex) n.sourceDrawn = frames_;
    return tex;
  };

  const float sx = std::hypot(m.a, m.b);
  const bool orthogonal =
      sx > kEps && std::fabs(m.a * m.c + m.b * m.d) <= kEps * sx * std::hypot(m.c, m.d) + 1e-6f;
  if (orthogonal) {
    const CopyPlace place = copyPlace(m, box);
    const SDL_RendererFlip flip = place.mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
    const SDL_FRect dst{place.x, place.y, place.w, place.h};
    const float angle = std::atan2(m.b, m.a) * 180.f / 3.14159265358979f;
    SDL_Rect part{};
    if (pixels)
      part = {static_cast<int>(std::lround(pixels->xMin)),
              static_cast<int>(std::lround(pixels->yMin)),
              static_cast<int>(std::lround(pixels->width())),
              static_cast<int>(std::lround(pixels->height()))};
    const SDL_Rect* src = pixels ? &part : nullptr;
    if (flip == SDL_FLIP_NONE && std::fabs(angle) < 1e-3f) {
      RendererAccess::copyUnturned(*this, t, tex, src, dst, look, source);
    } else {
      if (!source()) return;
      const SDL_FPoint centre{-box.xMin * place.sx, -place.yMin * place.sy};
      // Scaled and turned into a surface of its own, then blitted: exact under any clip.
      withoutCut(
          dst.w * dst.h,
          [&] { SDL_RenderCopyExF(native_->renderer, tex, src, &dst, angle, &centre, flip); },
          true);
    }
    return;
  }
  // Skewed by nested non-uniform scales: map the corners exactly.
  if (!source()) return;
  const Point p0 = m.apply(box.xMin, box.yMin), p1 = m.apply(box.xMax, box.yMin),
              p2 = m.apply(box.xMax, box.yMax), p3 = m.apply(box.xMin, box.yMax);
  const SDL_Color col{byte(tint.r), byte(tint.g), byte(tint.b), byte(alpha * tint.a)};
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (pixels && t.pixelWidth() > 0 && t.pixelHeight() > 0) {
    u0 = pixels->xMin / t.pixelWidth(), u1 = pixels->xMax / t.pixelWidth();
    v0 = pixels->yMin / t.pixelHeight(), v1 = pixels->yMax / t.pixelHeight();
  }
  const SDL_Vertex v[4] = {{{p0.x, p0.y}, col, {u0, v0}},
                           {{p1.x, p1.y}, col, {u1, v0}},
                           {{p2.x, p2.y}, col, {u1, v1}},
                           {{p3.x, p3.y}, col, {u0, v1}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  withoutCut(
      vertexPixels(v, 4), [&] { RendererAccess::geometry(*this, tex, v, 4, idx, 6); }, true);
}

void Renderer::fillQuad(const Point (&p)[4], Color c, float alpha, BlendMode blend) {
  const SDL_Color col{byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)};
  if (col.a == 0 || clippedOut_) return;
  SDL_SetRenderDrawBlendMode(native_->renderer, sdlBlend(blend));
  const SDL_Vertex v[4] = {{{p[0].x, p[0].y}, col, {0, 0}},
                           {{p[1].x, p[1].y}, col, {0, 0}},
                           {{p[2].x, p[2].y}, col, {0, 0}},
                           {{p[3].x, p[3].y}, col, {0, 0}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  withoutCut(
      vertexPixels(v, 4), [&] { RendererAccess::geometry(*this, nullptr, v, 4, idx, 6); }, true);
}

void Renderer::fillBox(const DisplayObject& o, const Rect& box, Color c, float alpha) {
  if (clippedOut_) return;
  const Matrix m = pixelMatrix(o);
  if (std::fabs(m.b) < kEps && std::fabs(m.c) < kEps && m.a > 0 && m.d > 0) {
    const Uint8 a = byte(c.a * alpha);
    if (a == 0) return;
    // An opaque box in the normal mode replaces what is below: the software renderer's
    // plain fill does that several times faster than its blending one, to the same pixels.
    const bool opaque = a == 255 && o.blendMode() == BlendMode::Normal;
    SDL_SetRenderDrawBlendMode(native_->renderer,
                               opaque ? SDL_BLENDMODE_NONE : sdlBlend(o.blendMode()));
    SDL_SetRenderDrawColor(native_->renderer, byte(c.r), byte(c.g), byte(c.b), a);
    const Point p = m.apply(box.xMin, box.yMin);
    const SDL_FRect r{p.x, p.y, box.width() * m.a, box.height() * m.d};
    SDL_RenderFillRectF(native_->renderer, &r);
    return;
  }
  const Point q[4] = {m.apply(box.xMin, box.yMin), m.apply(box.xMax, box.yMin),
                      m.apply(box.xMax, box.yMax), m.apply(box.xMin, box.yMax)};
  fillQuad(q, c, alpha, o.blendMode());
}

void Renderer::fillSegment(const DisplayObject& o, Point p, Point q, float width, Color c,
                           float alpha) {
  const float dx = q.x - p.x, dy = q.y - p.y;
  const float len = std::hypot(dx, dy);
  if (len <= 0 || width <= 0) return;
  const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
  const Matrix m = pixelMatrix(o);
  const Point v[4] = {m.apply(p.x + nx, p.y + ny), m.apply(q.x + nx, q.y + ny),
                      m.apply(q.x - nx, q.y - ny), m.apply(p.x - nx, p.y - ny)};
  fillQuad(v, c, alpha, o.blendMode());
}

void Renderer::drawSheetRegion(const DisplayObject& o, Texture& tex, const SheetRegion& f,
                               const Rect& box, float alpha, const Color& tint) {
  if (clippedOut_) return;
  SDL_Texture* t = sdlTexture(tex, native_->renderer);
  if (!t) return;
  const float x0 = box.xMin, y0 = box.yMin, x1 = box.xMax, y1 = box.yMax;
  const auto m = pixelMatrix(o);
  const SDL_Color c{byte(tint.r), byte(tint.g), byte(tint.b), byte(alpha * tint.a)};
  if (c.a == 0) return;
  SDL_SetTextureBlendMode(t, sdlBlend(o.blendMode()));
  const float tw = static_cast<float>(tex.pixelWidth()), th = static_cast<float>(tex.pixelHeight());

  const float sx = std::hypot(m.a, m.b), det = m.a * m.d - m.b * m.c;
  const bool orthogonal =
      sx > kEps && std::fabs(m.a * m.c + m.b * m.d) <= kEps * sx * std::hypot(m.c, m.d) + 1e-6f;
  if (orthogonal) {
    // Turned or mirrored only: a copy of the region, exact on every renderer. A rotated
    // frame's region is as wide as the frame is tall and goes back a quarter turn.
    float sy = det / sx;
    const bool mirrored = sy < 0;
    sy = std::fabs(sy);
    const Point centre = m.apply((x0 + x1) / 2, (y0 + y1) / 2);
    const float w = (x1 - x0) * sx, h = (y1 - y0) * sy;
    const float dw = f.rotated ? h : w, dh = f.rotated ? w : h;
    const SDL_FRect dst{centre.x - dw / 2, centre.y - dh / 2, dw, dh};
    const SDL_Rect src{static_cast<int>(std::lround(f.x)), static_cast<int>(std::lround(f.y)),
                       static_cast<int>(std::lround(f.w)), static_cast<int>(std::lround(f.h))};
    double angle = std::atan2(m.b, m.a) * 180.0 / 3.14159265358979;
    if (f.rotated) angle -= 90;
    const SDL_RendererFlip flip =
        !mirrored ? SDL_FLIP_NONE : (f.rotated ? SDL_FLIP_HORIZONTAL : SDL_FLIP_VERTICAL);
    SDL_SetTextureAlphaMod(t, c.a);
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    if (std::fabs(angle) < 1e-3 && flip == SDL_FLIP_NONE) {
      // A sheet keeps its pixels: its next frame may be drawn at any moment.
      tex.native().sourceDrawn = frames_;
      CopyLook look{c.r, c.g, c.b, c.a, sdlBlend(o.blendMode())};
      RendererAccess::copyUnturned(*this, tex, t, &src, dst, look, [t] { return t; });
    } else {
      withoutCut(
          dst.w * dst.h,
          [&] { SDL_RenderCopyExF(native_->renderer, t, &src, &dst, angle, nullptr, flip); }, true);
    }
    return;
  }
  // Skewed by nested non-uniform scales: map the corners. Corners top-left, top-right,
  // bottom-right, bottom-left of the unrotated frame; stored turned clockwise, its top
  // edge is the region's right edge.
  const Point p[4] = {m.apply(x0, y0), m.apply(x1, y0), m.apply(x1, y1), m.apply(x0, y1)};
  const float u0 = f.x / tw, v0 = f.y / th, u1 = (f.x + f.w) / tw, v1 = (f.y + f.h) / th;
  SDL_FPoint uv[4] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  if (f.rotated) {
    uv[0] = {u1, v0};
    uv[1] = {u1, v1};
    uv[2] = {u0, v1};
    uv[3] = {u0, v0};
  }
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = {{p[i].x, p[i].y}, c, uv[i]};
  SDL_SetTextureAlphaMod(t, 255);
  SDL_SetTextureColorMod(t, 255, 255, 255);
  // As two separate triangles: the software renderer would take a pair for a plain
  // rectangle copy and lose a rotated mapping.
  const SDL_Vertex a[3] = {v[0], v[1], v[2]}, b[3] = {v[0], v[2], v[3]};
  // One triangle at a time is never taken for a rectangle: exact under any clip.
  withoutCut(
      vertexPixels(v, 4),
      [&] {
        SDL_RenderGeometry(native_->renderer, t, a, 3, nullptr, 0);
        SDL_RenderGeometry(native_->renderer, t, b, 3, nullptr, 0);
      },
      true);
}

void Renderer::drawRegion(Texture& tex, const PixelRect& region, const DeviceBox& box,
                          double degrees, Flip flip, Rgba8 mod, BlendMode blend) {
  if (clippedOut_) return;
  SDL_Texture* t = sdlTexture(tex, native_->renderer);
  if (!t) return;
  const SDL_Rect src{region.x, region.y, region.w, region.h};
  const SDL_FRect dst{box.x, box.y, box.w, box.h};
  const SDL_RendererFlip f = flip == Flip::Horizontal ? SDL_FLIP_HORIZONTAL
                             : flip == Flip::Vertical ? SDL_FLIP_VERTICAL
                                                      : SDL_FLIP_NONE;
  SDL_SetTextureBlendMode(t, sdlBlend(blend));
  SDL_SetTextureAlphaMod(t, mod.a);
  SDL_SetTextureColorMod(t, mod.r, mod.g, mod.b);
  withoutCut(
      dst.w * dst.h,
      [&] { SDL_RenderCopyExF(native_->renderer, t, &src, &dst, degrees, nullptr, f); }, true);
}

void Renderer::drawTriangles(Texture* tex, const Vertex* vertices, int vertexCount,
                             const int* indices, int indexCount, BlendMode blend) {
  if (clippedOut_ || vertexCount <= 0) return;
  SDL_Texture* t = nullptr;
  if (tex) {
    t = sdlTexture(*tex, native_->renderer);
    if (!t) return;
    SDL_SetTextureBlendMode(t, sdlBlend(blend));
    SDL_SetTextureAlphaMod(t, 255);
    SDL_SetTextureColorMod(t, 255, 255, 255);
  } else {
    SDL_SetRenderDrawBlendMode(native_->renderer, sdlBlend(blend));
  }
  const auto* sv = reinterpret_cast<const SDL_Vertex*>(vertices);
  withoutCut(
      vertexPixels(sv, vertexCount),
      [&] {
        RendererAccess::geometry(*this, t, sv, vertexCount, indices, indices ? indexCount : 0);
      },
      indices != nullptr);
}

void Renderer::applyClip() {
  clippedOut_ = !clips_.empty() && clips_.back().empty();
  if (clips_.empty()) {
    SDL_RenderSetClipRect(native_->renderer, nullptr);
  } else if (!clippedOut_) {
    const PixelRect& c = clips_.back();
    const SDL_Rect r{c.x, c.y, c.w, c.h};
    SDL_RenderSetClipRect(native_->renderer, &r);
  }
}

void Renderer::pushClip(const PixelRect& p) {
  PixelRect c = p;
  if (!clips_.empty()) {
    const PixelRect& o = clips_.back();
    const int left = std::max(c.x, o.x), top = std::max(c.y, o.y);
    const int right = std::min(c.x + c.w, o.x + o.w), bottom = std::min(c.y + c.h, o.y + o.h);
    c = {left, top, right - left, bottom - top};
  }
  c.w = std::max(c.w, 0);
  c.h = std::max(c.h, 0);
  clips_.push_back(c);
  if (cull_ && uncut_.empty()) {
    uncut_.push_back(std::nullopt);  // the area being redrawn: a full redraw has no clip here
  } else {
    const std::optional<PixelRect> outer = uncut_.empty() ? std::nullopt : uncut_.back();
    uncut_.push_back(outer ? intersection(p, *outer) : p);
  }
  applyClip();
}

void Renderer::popClip() {
  if (clips_.empty()) return;
  clips_.pop_back();
  if (!uncut_.empty()) uncut_.pop_back();
  applyClip();
}

std::optional<PixelRect> Renderer::currentClip() const {
  if (clips_.empty()) return std::nullopt;
  return clips_.back();
}

std::shared_ptr<Texture> Renderer::createTarget(int w, int h) {
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    log("Render: no target of an empty or huge size");
    return nullptr;
  }
  SDL_Texture* t = SDL_CreateTexture(native_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_TARGET, w, h);
  if (!t) {
    log(std::string("Render: cannot make a target: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  auto out = textureFromSdl(t, native_->renderer, w, h);
  // A new target's pixels are undefined until cleared.
  pushTarget(*out);
  clear({0, 0, 0, 0});
  popTarget();
  return out;
}

void Renderer::pushTarget(Texture& target) {
  const bool ours = target.native().owner == native_->renderer && target.native().texture;
  targets_.push_back({ours ? &target : nullptr, std::move(clips_), std::move(uncut_)});
  clips_.clear();
  uncut_.clear();
  if (ours) {
    SDL_SetRenderTarget(native_->renderer, target.native().texture);
  } else {
    // Kept on the stack so that pops still match; nothing draws until it is popped.
    log("Render: drawing into a texture that is not a target of this renderer");
    clips_.push_back({});
    uncut_.push_back(PixelRect{});
  }
  applyClip();
}

void Renderer::popTarget() {
  if (targets_.empty()) return;
  clips_ = std::move(targets_.back().outerClips);
  uncut_ = std::move(targets_.back().outerUncut);
  targets_.pop_back();
  Texture* outer = targets_.empty() ? nullptr : targets_.back().target;
  SDL_SetRenderTarget(native_->renderer, outer ? outer->native().texture : nullptr);
  applyClip();
}

int Renderer::targetWidth() const {
  int w = 0, h = 0;
  if (SDL_Texture* t = SDL_GetRenderTarget(native_->renderer))
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
  else
    SDL_GetRendererOutputSize(native_->renderer, &w, &h);
  return w;
}

int Renderer::targetHeight() const {
  int w = 0, h = 0;
  if (SDL_Texture* t = SDL_GetRenderTarget(native_->renderer))
    SDL_QueryTexture(t, nullptr, nullptr, &w, &h);
  else
    SDL_GetRendererOutputSize(native_->renderer, &w, &h);
  return h;
}

void Renderer::clear(Color c) {
  SDL_SetRenderDrawColor(native_->renderer, byte(c.r), byte(c.g), byte(c.b), byte(c.a));
  SDL_RenderClear(native_->renderer);
}

void Renderer::flush() { SDL_RenderFlush(native_->renderer); }

std::vector<uint32_t> Renderer::readPixels() const {
  return readPixels({0, 0, targetWidth(), targetHeight()});
}

std::vector<uint32_t> Renderer::readPixels(const PixelRect& a) const {
  if (a.empty() || a.x < 0 || a.y < 0 || a.x + a.w > targetWidth() || a.y + a.h > targetHeight())
    return {};
  std::vector<uint32_t> out(static_cast<size_t>(a.w) * a.h);
  const SDL_Rect r{a.x, a.y, a.w, a.h};
  if (SDL_RenderReadPixels(native_->renderer, &r, SDL_PIXELFORMAT_ARGB8888, out.data(), a.w * 4) !=
      0)
    return {};
  return out;
}

}  // namespace engine
