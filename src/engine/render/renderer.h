// The renderer: draws the display tree with SDL_Renderer into a window (GPU when there is
// one, else software) or into a software surface (headless runs, tests, screenshots).
// It owns the letterbox view: content coordinates → device pixels.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/object.h"
#include "engine/render/damage.h"
#include "engine/render/pixelrect.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;

namespace engine {

class Texture;

class Renderer {
 public:
  using Matrix = DisplayObject::Matrix;

  // A software surface of w × h pixels; no window, no video driver needed.
  static std::unique_ptr<Renderer> createHeadless(int w, int h);
  // A resizable window of w × h pixels; nothing (and one console line) when none can be made.
  static std::unique_ptr<Renderer> createWindow(const std::string& title, int w, int h, bool fullscreen);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The renderer objects draw with (the last one created that still exists).
  static Renderer* current();

  bool isHeadless() const { return window_ == nullptr; }
  // SDL's name of the backend: "software", "opengl", …
  std::string backendName() const;
  int pixelWidth() const;
  int pixelHeight() const;

  // Letterbox view: a content point (cx, cy) lands on pixel ((cx − originX)·scale, (cy − originY)·scale).
  void setView(float scale, float originX, float originY);
  float viewScale() const { return scale_; }

  void setClearColor(Color c) {
    clear_ = c;
    invalidate();
  }
  // Brings the canvas up to date (redrawing only the areas that changed since the last
  // frame) and shows it. The canvas keeps its pixels between frames: the headless surface,
  // or a target texture of the window's size that is copied to the window.
  void drawFrame(const DisplayObject& root);
  // Clears and draws the whole tree into the output without showing it (for screenshots
  // and benchmarks).
  void drawTree(const DisplayObject& root);
  // The canvas brought up to date without showing it: only the areas that changed.
  void drawChanged(const DisplayObject& root);
  // The next frame redraws the whole canvas (the window was uncovered or resized).
  void invalidate() { damage_.reset(); }
  // The areas the last drawChanged or drawFrame drew.
  const std::vector<PixelRect>& drawnAreas() const { return drawn_; }
  // The canvas's pixels (ARGB8888, rows top to bottom); empty when they cannot be read.
  std::vector<uint32_t> canvasPixels();
  void present();
  // Draws the tree and writes the whole window or surface as PNG. False (and one line) on failure.
  bool saveScreenshot(const DisplayObject& root, const std::string& path);

  // Draws `object` (placed as on screen) off screen and returns the pixels of a content
  // rectangle at device resolution, as a new texture (density = the view scale) that has not
  // gone to the GPU yet, so its pixels can still be changed (a mask). Image::fromTexture shows it
  // at the rectangle's size in content units, so it needs no further scaling by the pixel
  // scale. Nothing, after one line, on failure.
  std::shared_ptr<Texture> capture(const DisplayObject& object, const Rect& contentRect);

  void setFullscreen(bool on);
  bool isFullscreen() const;

  SDL_Renderer* sdl() const { return renderer_; }
  SDL_Window* window() const { return window_; }
  // The headless target (nothing for a window).
  SDL_Surface* surface() const { return surface_; }

  // ---- Used by the display objects while drawing ----
  void drawGroup(const Group& g, float alpha);
  // The object's content box `box` (local coordinates) filled with the texture, its colours
  // multiplied by `mod`.
  void drawTexture(const DisplayObject& o, Texture& t, const Rect& box, float alpha, const Color& mod);
  // The same for a part of the texture only: `pixels` is a rectangle of its pixel grid.
  void drawTextureRegion(const DisplayObject& o, Texture& t, const Rect& pixels, const Rect& box,
                         float alpha, const Color& mod);
  // A filled quad: the box in the object's local coordinates.
  void fillBox(const DisplayObject& o, const Rect& box, Color c, float alpha);
  // A straight band of the given width from p to q in local coordinates.
  void fillSegment(const DisplayObject& o, Point p, Point q, float width, Color c, float alpha);
  // An unturned copy of the texture's `src` pixels (all: null) to `dst`, the same pixels whether
  // or not a partial redraw cuts it.
  void copyRect(SDL_Texture* tex, const Texture& t, const SDL_Rect* src, const SDL_FRect& dst);
  // Runs one drawing call as a full redraw would, free of the cut of the area being redrawn
  // (which goes to a scratch canvas, so nothing outside the area is kept): for the software
  // renderer's calls whose pixels change when a clip cuts them (scaled, turned, triangles).
  void withoutCut(const std::function<void()>& draw);
  // Local → device pixels for the object being drawn.
  Matrix pixelMatrix(const DisplayObject& o) const { return current_ * o.localMatrix(); }

  // ---- Clips and render targets ----
  // Drawing stays inside the rectangle and inside the clip already set (clips nest).
  void pushClip(const PixelRect& r);
  void popClip();
  // Nothing when drawing is not clipped.
  std::optional<PixelRect> currentClip() const;
  // A texture of w × h pixels to draw into, transparent; nothing (and one line) on failure.
  std::shared_ptr<Texture> createTarget(int w, int h);
  // Drawing goes into the texture (made by createTarget) until popTarget; its clips apart.
  void pushTarget(Texture& t);
  void popTarget();

 private:
  Renderer() = default;
  void fillQuad(const Point (&p)[4], Color c, float alpha, BlendMode blend);
  // drawTexture and drawTextureRegion; pixels null: the whole texture.
  void copyTexture(const DisplayObject& o, Texture& t, const Rect* pixels, const Rect& box,
                   float alpha, const Color& mod);

  // The changed areas of the canvas, each redrawn on its own.
  void drawRegions(const DisplayObject& root, const std::vector<PixelRect>& areas);
  // The whole canvas at once, as drawTree draws it.
  void drawWhole(const DisplayObject& root);
  // The window's canvas matches the output's size; false when it cannot be made.
  bool ensureCanvas();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  float scale_ = 1, originX_ = 0, originY_ = 0;
  int windowedW_ = 0, windowedH_ = 0;  // the window's size before full screen
  Color clear_{0, 0, 0, 1};
  Matrix view_;
  Matrix current_;
  DamageTracker damage_;
  std::vector<PixelRect> drawn_;
  const PixelRect* cull_ = nullptr;  // while redrawing an area: objects outside it are skipped
  std::shared_ptr<Texture> canvas_;   // a window's persistent canvas
  std::vector<PixelRect> clips_;
  // Per clip: the clip a full redraw would have there (without the area being redrawn).
  std::vector<std::optional<PixelRect>> uncut_;
  struct TargetFrame {
    SDL_Texture* previous;
    std::vector<PixelRect> clips;
    std::vector<std::optional<PixelRect>> uncut;
    std::optional<PixelRect> sdlClip;  // as set, also by clips of others' own
  };
  std::vector<TargetFrame> targets_;
  bool software_ = false;
  std::shared_ptr<Texture> scratch_;  // where the changed areas are drawn before they are copied
};

}  // namespace engine
