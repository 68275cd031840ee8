// Drawing the display tree with SDL_Renderer; see renderer.h.
#include "engine/render/renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/texture.h"

namespace engine {
namespace {
Renderer* gCurrent = nullptr;
constexpr float kEps = 1e-4f;

SDL_BlendMode sdlBlend(BlendMode m) { return m == BlendMode::Add ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }

Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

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
  r->software_ = true;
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
  r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_ACCELERATED);
  if (!r->renderer_) r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!r->renderer_) {
    log(std::string("Render: cannot create a renderer: ") + SDL_GetError());
    return nullptr;
  }
  r->software_ = r->backendName() == "software";
  gCurrent = r.get();
  return r;
}

Renderer::~Renderer() {
  if (gCurrent == this) gCurrent = nullptr;
  canvas_.reset();
  scratch_.reset();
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
  invalidate();
  setDisplayDirty(true);
}

void Renderer::drawTree(const DisplayObject& root) {
  SDL_SetRenderDrawColor(renderer_, byte(clear_.r), byte(clear_.g), byte(clear_.b), byte(clear_.a));
  SDL_RenderClear(renderer_);
  current_ = view_;
  // The headless surface is the canvas: what changes next is measured from this picture.
  if (isHeadless() && targets_.empty()) damage_.update(root, view_, pixelWidth(), pixelHeight());
  if (root.isVisible() && root.alpha() > 0) {
    // The root's own matrix is applied by its draw (a group) like any other object's.
    root.draw(*this, 1.f);
  }
}

void Renderer::present() { SDL_RenderPresent(renderer_); }

void Renderer::drawFrame(const DisplayObject& root) {
  drawChanged(root);
  if (window_ && canvas_) {
    // The canvas replaces the window's picture: no blending needed.
    SDL_Texture* c = canvas_->sdl(renderer_);
    SDL_SetTextureBlendMode(c, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, c, nullptr, nullptr);
  } else if (window_) {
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
  drawn_.clear();
  if (window_) {
    if (!ensureCanvas()) return;
    pushTarget(*canvas_);
  }
  const auto& areas = damage_.update(root, view_, pixelWidth(), pixelHeight());
  drawRegions(root, areas);
  if (window_) popTarget();
}

void Renderer::drawRegions(const DisplayObject& root, const std::vector<PixelRect>& changed) {
  const int w = pixelWidth(), h = pixelHeight();
  // In software, scaled and turned pictures are drawn whole for every area: one area around
  // them all costs them once.
  std::vector<PixelRect> areas = changed;
  if (software_ && areas.size() > 1) {
    PixelRect all;
    for (const PixelRect& a : areas) all = unite(all, a);
    areas.assign(1, all);
    if (area(all) > DamageTracker::kFullShare * w * h) return drawWhole(root);
  }
  for (const PixelRect& area : areas)
    if (area.x <= 0 && area.y <= 0 && area.x + area.w >= w && area.y + area.h >= h) return drawWhole(root);
  if (areas.empty()) return;
  drawn_ = areas;
  if (!scratch_ || scratch_->pixelWidth() != w || scratch_->pixelHeight() != h) scratch_ = createTarget(w, h);
  if (!scratch_) return drawWhole(root);
  for (const PixelRect& area : areas) {
    pushTarget(*scratch_);
    cull_ = &area;
    pushClip(area);
    // The clear colour replaces what was there, as a full redraw's clear does.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, byte(clear_.r), byte(clear_.g), byte(clear_.b), byte(clear_.a));
    const SDL_Rect r{area.x, area.y, area.w, area.h};
    SDL_RenderFillRect(renderer_, &r);
    current_ = view_;
    if (root.isVisible() && root.alpha() > 0) root.draw(*this, 1.f);
    popClip();
    cull_ = nullptr;
    popTarget();
    // Only the area goes to the canvas, as it is.
    SDL_Texture* t = scratch_->sdl(renderer_);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(t, 255);
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_RenderCopy(renderer_, t, &r, &r);
  }
}

void Renderer::withoutCut(const std::function<void()>& draw) {
  // A clip does not change what the GPU renderers sample.
  if (!cull_ || uncut_.empty() || !software_) return draw();
  if (const auto& outer = uncut_.back()) {
    const SDL_Rect c{outer->x, outer->y, std::max(outer->w, 0), std::max(outer->h, 0)};
    SDL_RenderSetClipRect(renderer_, &c);
  } else {
    SDL_RenderSetClipRect(renderer_, nullptr);
  }
  draw();
  const PixelRect& cut = clips_.back();
  const SDL_Rect c{cut.x, cut.y, std::max(cut.w, 0), std::max(cut.h, 0)};
  SDL_RenderSetClipRect(renderer_, &c);
}

void Renderer::drawWhole(const DisplayObject& root) {
  SDL_SetRenderDrawColor(renderer_, byte(clear_.r), byte(clear_.g), byte(clear_.b), byte(clear_.a));
  SDL_RenderClear(renderer_);
  current_ = view_;
  if (root.isVisible() && root.alpha() > 0) root.draw(*this, 1.f);
  drawn_.assign(1, PixelRect{0, 0, pixelWidth(), pixelHeight()});
}

std::vector<uint32_t> Renderer::canvasPixels() {
  const int w = pixelWidth(), h = pixelHeight();
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  if (window_) {
    if (!canvas_) return {};
    pushTarget(*canvas_);
  }
  const bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) == 0;
  if (window_) popTarget();
  if (!ok) px.clear();
  return px;
}

void Renderer::pushClip(const PixelRect& r) {
  const PixelRect c = clips_.empty() ? r : intersection(r, clips_.back());
  clips_.push_back(c);
  if (cull_ && uncut_.empty()) {
    uncut_.push_back(std::nullopt);  // the area being redrawn
  } else {
    const std::optional<PixelRect> outer = uncut_.empty() ? std::nullopt : uncut_.back();
    uncut_.push_back(outer ? intersection(r, *outer) : r);
  }
  const SDL_Rect sr{c.x, c.y, std::max(c.w, 0), std::max(c.h, 0)};
  SDL_RenderSetClipRect(renderer_, &sr);
}

void Renderer::popClip() {
  if (clips_.empty()) return;
  clips_.pop_back();
  uncut_.pop_back();
  if (clips_.empty()) {
    SDL_RenderSetClipRect(renderer_, nullptr);
  } else {
    const PixelRect& c = clips_.back();
    const SDL_Rect sr{c.x, c.y, std::max(c.w, 0), std::max(c.h, 0)};
    SDL_RenderSetClipRect(renderer_, &sr);
  }
}

std::optional<PixelRect> Renderer::currentClip() const {
  if (clips_.empty()) return std::nullopt;
  return clips_.back();
}

std::shared_ptr<Texture> Renderer::createTarget(int w, int h) {
  SDL_Texture* t = w > 0 && h > 0 && w <= 16384 && h <= 16384
                       ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h)
                       : nullptr;
  if (!t) {
    log(std::string("Render: cannot make a render target: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  // Transparent to begin with, on every backend.
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
  SDL_SetRenderTarget(renderer_, t);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
  SDL_RenderClear(renderer_);
  SDL_SetRenderTarget(renderer_, previous);
  return Texture::fromTarget(t, renderer_, w, h, scale_);
}

void Renderer::pushTarget(Texture& t) {
  std::optional<PixelRect> sdlClip;
  if (SDL_RenderIsClipEnabled(renderer_)) {
    SDL_Rect c;
    SDL_RenderGetClipRect(renderer_, &c);
    sdlClip = PixelRect{c.x, c.y, c.w, c.h};
  }
  targets_.push_back({SDL_GetRenderTarget(renderer_), std::move(clips_), std::move(uncut_), sdlClip});
  clips_.clear();
  uncut_.clear();
  SDL_SetRenderTarget(renderer_, t.sdl(renderer_));
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void Renderer::popTarget() {
  if (targets_.empty()) return;
  TargetFrame f = std::move(targets_.back());
  targets_.pop_back();
  SDL_SetRenderTarget(renderer_, f.previous);
  clips_ = std::move(f.clips);
  uncut_ = std::move(f.uncut);
  if (f.sdlClip) {
    const SDL_Rect sr{f.sdlClip->x, f.sdlClip->y, f.sdlClip->w, f.sdlClip->h};
    SDL_RenderSetClipRect(renderer_, &sr);
  } else {
    SDL_RenderSetClipRect(renderer_, nullptr);
  }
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
    if (!c->isVisible() || c->alpha() <= 0) continue;
    if (cull_) {
      if (const PixelRect* box = damage_.boxOf(*c); box && !intersects(*box, *cull_)) continue;
    }
    c->draw(*this, alpha);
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
      copyRect(tex, t, src, dst);
    } else {
      const SDL_FPoint centre{-box.xMin * sx, -yMin * sy};
      withoutCut([&] { SDL_RenderCopyExF(renderer_, tex, src, &dst, angle, &centre, flip); });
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
  withoutCut([&] { SDL_RenderGeometry(renderer_, tex, v, 4, idx, 6); });
}

void Renderer::copyRect(SDL_Texture* tex, const Texture& t, const SDL_Rect* src, const SDL_FRect& dst) {
  const SDL_Rect whole{0, 0, t.pixelWidth(), t.pixelHeight()};
  const SDL_Rect& s = src ? *src : whole;
  // The software renderer copies at the truncated size; only 1:1 copies cut exactly.
  if (static_cast<int>(dst.w) == s.w && static_cast<int>(dst.h) == s.h) {
    SDL_RenderCopyF(renderer_, tex, src, &dst);
  } else {
    withoutCut([&] { SDL_RenderCopyF(renderer_, tex, src, &dst); });
  }
}

void Renderer::fillQuad(const Point (&p)[4], Color c, float alpha, BlendMode blend) {
  const SDL_Color col{byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)};
  if (col.a == 0) return;
  SDL_SetRenderDrawBlendMode(renderer_, sdlBlend(blend));
  const SDL_Vertex v[4] = {{{p[0].x, p[0].y}, col, {0, 0}}, {{p[1].x, p[1].y}, col, {0, 0}},
                           {{p[2].x, p[2].y}, col, {0, 0}}, {{p[3].x, p[3].y}, col, {0, 0}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  withoutCut([&] { SDL_RenderGeometry(renderer_, nullptr, v, 4, idx, 6); });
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
