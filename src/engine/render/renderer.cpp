// Drawing the display tree with SDL_Renderer; see renderer.h.
#include "engine/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/render/texture.h"

namespace engine {
namespace {
Renderer* gCurrent = nullptr;
constexpr float kEps = 1e-4f;

SDL_BlendMode sdlBlend(BlendMode m) { return m == BlendMode::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }

Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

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
}  // namespace

std::unique_ptr<Renderer> Renderer::createHeadless(int w, int h) {
  initImageCodecs();
  std::unique_ptr<Renderer> r(new Renderer());
  r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32, SDL_PIXELFORMAT_ARGB8888);
  if (r->surface_) r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
  if (!r->renderer_) {
    log(std::string("Render: cannot create the software renderer: ") + SDL_GetError());
    return nullptr;
  }
  gCurrent = r.get();
  return r;
}

std::unique_ptr<Renderer> Renderer::createWindow(const std::string& title, int w, int h, bool fullscreen) {
  initImageCodecs();
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log(std::string("Render: no video: ") + SDL_GetError());
    return nullptr;
  }
  std::unique_ptr<Renderer> r(new Renderer());
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  r->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!r->window_) {
    log(std::string("Render: cannot open a window: ") + SDL_GetError());
    return nullptr;
  }
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool software = preferSoftwareRenderer() || (named && SDL_strcasecmp(named, "software") == 0);
  // SDL would otherwise show the software renderer's pixels through an OpenGL texture on X11,
  // loading the very driver we stay clear of; a setting from outside still wins.
  if (software) SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (!preferSoftwareRenderer()) {
    r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_ACCELERATED);
    if (r->renderer_ && rasterisesOnCpu(r->renderer_)) {
      // A GL context is already made on this window; a fresh window takes the software one.
      SDL_DestroyRenderer(r->renderer_);
      r->renderer_ = nullptr;
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
      SDL_DestroyWindow(r->window_);
      r->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
      if (!r->window_) {
        log(std::string("Render: cannot open a window: ") + SDL_GetError());
        return nullptr;
      }
    }
  }
  if (!r->renderer_) r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!r->renderer_) {
    log(std::string("Render: cannot create a renderer: ") + SDL_GetError());
    return nullptr;
  }
  gCurrent = r.get();
  return r;
}

Renderer::~Renderer() {
  if (gCurrent == this) gCurrent = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  textures().dropGpuTextures(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
}

Renderer* Renderer::current() { return gCurrent; }

std::string Renderer::backendName() const {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) != 0) return "unknown";
  return info.name;
}

int Renderer::pixelWidth() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return w;
}

int Renderer::pixelHeight() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return h;
}

void Renderer::setView(float scale, float originX, float originY) {
  scale_ = scale;
  originX_ = originX;
  originY_ = originY;
  view_ = Matrix{scale, 0, 0, scale, -originX * scale, -originY * scale};
  setDisplayDirty(true);
}

void Renderer::drawTree(const DisplayObject& root) {
  SDL_SetRenderDrawColor(renderer_, byte(clear_.r), byte(clear_.g), byte(clear_.b), byte(clear_.a));
  SDL_RenderClear(renderer_);
  current_ = view_;
  if (root.isVisible() && root.alpha() > 0) {
    // The root's own matrix is applied by its draw (a group) like any other object's.
    root.draw(*this, 1.f);
  }
}

void Renderer::present() { SDL_RenderPresent(renderer_); }

void Renderer::drawFrame(const DisplayObject& root) {
  drawTree(root);
  present();
}

bool Renderer::saveScreenshot(const DisplayObject& root, const std::string& path) {
  drawTree(root);
  const int w = pixelWidth(), h = pixelHeight();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  bool ok = s && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0 &&
            IMG_SavePNG(s, path.c_str()) == 0;
  if (!ok) log("Render: cannot save the screenshot " + path + ": " + SDL_GetError());
  if (s) SDL_FreeSurface(s);
  if (window_) present();
  return ok;
}

std::shared_ptr<Texture> Renderer::capture(const DisplayObject& object, const Rect& rect) {
  // Sizes are checked as floats first: an infinite or huge one cannot be made an int.
  const float fw = std::ceil(rect.width() * scale_ - 1e-3f), fh = std::ceil(rect.height() * scale_ - 1e-3f);
  if (!(fw > 0 && fh > 0 && fw <= 16384 && fh <= 16384)) {
    log("Render: nothing to capture in an empty or huge rectangle");
    return nullptr;
  }
  const int w = static_cast<int>(fw), h = static_cast<int>(fh);
  SDL_Texture* target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  bool ok = target && s && SDL_SetRenderTarget(renderer_, target) == 0;
  if (ok) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    const Matrix saved = current_;
    // The rectangle's corner at pixel (0, 0); the object keeps its place in the tree.
    current_ = Matrix{scale_, 0, 0, scale_, -rect.xMin * scale_, -rect.yMin * scale_};
    if (const Group* p = object.parent()) current_ = current_ * p->contentMatrix();
    if (object.isVisible() && object.alpha() > 0) object.draw(*this, 1.f);
    current_ = saved;
    ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
  }
  SDL_SetRenderTarget(renderer_, previous);
  if (target) SDL_DestroyTexture(target);
  if (!ok) {
    log(std::string("Render: cannot capture: ") + SDL_GetError());
    if (s) SDL_FreeSurface(s);
    return nullptr;
  }
  return Texture::fromSurface(s, scale_);
}

void Renderer::setFullscreen(bool on) {
  if (!window_ || on == isFullscreen()) return;
  if (on) SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Not every window manager (or none at all) gives the window its size back.
  if (!on && windowedW_ > 0 && windowedH_ > 0) SDL_SetWindowSize(window_, windowedW_, windowedH_);
  setDisplayDirty(true);
}

bool Renderer::isFullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP));
}

void Renderer::drawGroup(const Group& g, float alpha) {
  const Matrix saved = current_;
  current_ = current_ * g.localMatrix();
  for (const auto& c : g.children()) {
    if (c->isVisible() && c->alpha() > 0) c->draw(*this, alpha);
  }
  current_ = saved;
}

void Renderer::drawTexture(const DisplayObject& o, Texture& t, const Rect& box, float alpha, const Color& tint) {
  copyTexture(o, t, nullptr, box, alpha, tint);
}

void Renderer::drawTextureRegion(const DisplayObject& o, Texture& t, const Rect& pixels, const Rect& box,
                                 float alpha, const Color& tint) {
  copyTexture(o, t, &pixels, box, alpha, tint);
}

void Renderer::copyTexture(const DisplayObject& o, Texture& t, const Rect* pixels, const Rect& box, float alpha,
                           const Color& tint) {
  SDL_Texture* tex = t.sdl(renderer_);
  if (!tex || box.width() <= 0 || box.height() <= 0) return;
  const Matrix m = pixelMatrix(o);
  SDL_SetTextureBlendMode(tex, sdlBlend(o.blendMode()));
  SDL_SetTextureAlphaMod(tex, byte(alpha * tint.a));
  SDL_SetTextureColorMod(tex, byte(tint.r), byte(tint.g), byte(tint.b));

  const float sx = std::hypot(m.a, m.b);
  const float det = m.a * m.d - m.b * m.c;
  const bool orthogonal = sx > kEps && std::fabs(m.a * m.c + m.b * m.d) <= kEps * sx * std::hypot(m.c, m.d) + 1e-6f;
  if (orthogonal) {
    float sy = det / sx;
    float yMin = box.yMin;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    if (sy < 0) {
      // A mirrored object: draw the vertically flipped box turned the same way.
      flip = SDL_FLIP_VERTICAL;
      sy = -sy;
      yMin = -box.yMax;
    }
    const Point p = m.apply(0, 0);
    const SDL_FRect dst{p.x + box.xMin * sx, p.y + yMin * sy, box.width() * sx, box.height() * sy};
    const float angle = std::atan2(m.b, m.a) * 180.f / 3.14159265358979f;
    SDL_Rect part{};
    if (pixels)
      part = {static_cast<int>(std::lround(pixels->xMin)), static_cast<int>(std::lround(pixels->yMin)),
              static_cast<int>(std::lround(pixels->width())), static_cast<int>(std::lround(pixels->height()))};
    const SDL_Rect* src = pixels ? &part : nullptr;
    if (flip == SDL_FLIP_NONE && std::fabs(angle) < 1e-3f) {
      SDL_RenderCopyF(renderer_, tex, src, &dst);
    } else {
      const SDL_FPoint centre{-box.xMin * sx, -yMin * sy};
      SDL_RenderCopyExF(renderer_, tex, src, &dst, angle, &centre, flip);
    }
    return;
  }
  // Skewed by nested non-uniform scales: map the corners exactly.
  const Point p0 = m.apply(box.xMin, box.yMin), p1 = m.apply(box.xMax, box.yMin), p2 = m.apply(box.xMax, box.yMax),
              p3 = m.apply(box.xMin, box.yMax);
  const SDL_Color col{byte(tint.r), byte(tint.g), byte(tint.b), byte(alpha * tint.a)};
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (pixels && t.pixelWidth() > 0 && t.pixelHeight() > 0) {
    u0 = pixels->xMin / t.pixelWidth(), u1 = pixels->xMax / t.pixelWidth();
    v0 = pixels->yMin / t.pixelHeight(), v1 = pixels->yMax / t.pixelHeight();
  }
  const SDL_Vertex v[4] = {{{p0.x, p0.y}, col, {u0, v0}}, {{p1.x, p1.y}, col, {u1, v0}},
                           {{p2.x, p2.y}, col, {u1, v1}}, {{p3.x, p3.y}, col, {u0, v1}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_SetTextureAlphaMod(tex, 255);
  SDL_SetTextureColorMod(tex, 255, 255, 255);
  SDL_RenderGeometry(renderer_, tex, v, 4, idx, 6);
}

void Renderer::fillQuad(const Point (&p)[4], Color c, float alpha, BlendMode blend) {
  const SDL_Color col{byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)};
  if (col.a == 0) return;
  SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend));
  const SDL_Vertex v[4] = {{{p[0].x, p[0].y}, col, {0, 0}}, {{p[1].x, p[1].y}, col, {0, 0}},
                           {{p[2].x, p[2].y}, col, {0, 0}}, {{p[3].x, p[3].y}, col, {0, 0}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(renderer_, nullptr, v, 4, idx, 6);
}

void Renderer::fillBox(const DisplayObject& o, const Rect& box, Color c, float alpha) {
  const Matrix m = pixelMatrix(o);
  if (std::fabs(m.b) < kEps && std::fabs(m.c) < kEps && m.a > 0 && m.d > 0) {
    const Uint8 a = byte(c.a * alpha);
    if (a == 0) return;
    // An opaque box in the normal mode replaces what is below: the software renderer's
    // plain fill does that several times faster than its blending one, to the same pixels.
    const bool opaque = a == 255 && o.blendMode() == BlendMode::Normal;
    SDL_SetRenderDrawBlendMode(renderer_, opaque ? SDL_BLENDMODE_NONE : sdlBlend(o.blendMode()));
    SDL_SetRenderDrawColor(renderer_, byte(c.r), byte(c.g), byte(c.b), a);
    const Point p = m.apply(box.xMin, box.yMin);
    const SDL_FRect r{p.x, p.y, box.width() * m.a, box.height() * m.d};
    SDL_RenderFillRectF(renderer_, &r);
    return;
  }
  const Point q[4] = {m.apply(box.xMin, box.yMin), m.apply(box.xMax, box.yMin), m.apply(box.xMax, box.yMax),
                      m.apply(box.xMin, box.yMax)};
  fillQuad(q, c, alpha, o.blendMode());
}

void Renderer::fillSegment(const DisplayObject& o, Point p, Point q, float width, Color c, float alpha) {
  const float dx = q.x - p.x, dy = q.y - p.y;
  const float len = std::hypot(dx, dy);
  if (len <= 0 || width <= 0) return;
  const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
  const Matrix m = pixelMatrix(o);
  const Point v[4] = {m.apply(p.x + nx, p.y + ny), m.apply(q.x + nx, q.y + ny), m.apply(q.x - nx, q.y - ny),
                      m.apply(p.x - nx, p.y - ny)};
  fillQuad(v, c, alpha, o.blendMode());
}

}  // namespace engine
