// The renderer: the one path from the display tree to pixels. It draws with SDL_Renderer into a
// window (GPU when there is one, else software) or into a software surface (headless runs,
// tests, screenshots), and owns the letterbox view: content coordinates → device pixels.
// What it offers the display objects: whole and partial texture quads (sheet regions, stored
// turned or not), filled boxes and bands, coloured and textured triangle lists, nested clips
// and off-screen targets, read-back of pixels. Nothing else in the engine calls SDL's renderer;
// the SDL side of it is in internal/sdlrender.h for the engine's own .cpp files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/object.h"
#include "engine/render/damage.h"
#include "engine/render/pixelrect.h"

namespace engine {

class Texture;
struct RendererNative;

// Colour bytes, 0..255 each, as the GPU gets them.
struct Rgba8 {
  uint8_t r = 255, g = 255, b = 255, a = 255;
};
// 0..1 → 0..255, rounded and clamped.
uint8_t colorByte(float v);

// A corner of a triangle: device pixels, its colour, and where it samples the texture (0..1).
struct Vertex {
  Point position;
  Rgba8 color;
  Point uv;
};

// A rectangle in device pixels, kept as corner and size (not two corners) so that what the
// caller computed reaches the renderer unrounded.
struct DeviceBox {
  float x = 0, y = 0, w = 0, h = 0;
};

enum class Flip { None, Horizontal, Vertical };

// A frame's region in a packed picture, in its pixel grid; `rotated`: stored turned a quarter
// turn clockwise, so the region is as wide as the frame is tall.
struct SheetRegion {
  float x = 0, y = 0, w = 0, h = 0;
  bool rotated = false;
};

class Renderer {
 public:
  using Matrix = DisplayObject::Matrix;

  // A software surface of w × h pixels; no window, no video driver needed.
  static std::unique_ptr<Renderer> createHeadless(int w, int h);
  // A resizable window of w × h pixels; nothing (and one console line) when none can be made.
  static std::unique_ptr<Renderer> createWindow(const std::string& title, int w, int h,
                                                bool fullscreen);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The renderer objects draw with (the last one created that still exists).
  static Renderer* current();

  bool isHeadless() const;
  // The backend's name: "software", "opengl", …
  std::string backendName() const;
  int pixelWidth() const;
  int pixelHeight() const;
  // The window's size in the desktop's units (differs from the pixels on dense screens);
  // the surface's pixels when headless.
  int windowWidth() const;
  int windowHeight() const;
  void setWindowSize(int w, int h);
  // The id window events carry; 0 when headless.
  uint32_t windowId() const;

  // Letterbox view: a content point (cx, cy) lands on pixel ((cx − originX)·scale, (cy −
  // originY)·scale).
  void setView(float scale, float originX, float originY);
  float viewScale() const { return scale_; }

  void setClearColor(Color c) {
    clear_ = c;
    invalidate();
  }
  // Brings the canvas up to date (redrawing only the areas that changed since the last
  // frame) and shows it. The canvas keeps its pixels between frames: the headless surface,
  // a software window's own surface (only the changed areas are sent to the screen), or for
  // a GPU renderer a target texture of the window's size that is copied to the window.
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
  // Waits until every queued drawing command has reached the target (for benchmarks).
  void flush();
  // Draws the tree and writes the whole window or surface as PNG. False (and one line) on failure.
  bool saveScreenshot(const DisplayObject& root, const std::string& path);
  // Pixels of what is drawn into now (the output or a pushed target), ARGB words, rows top to
  // bottom; empty on failure or for an area outside it.
  std::vector<uint32_t> readPixels() const;
  std::vector<uint32_t> readPixels(const PixelRect& area) const;

  // Draws `object` (placed as on screen) off screen and returns the pixels of a content
  // rectangle at device resolution, as a new texture (density = the view scale) that has not
  // gone to the GPU yet, so its pixels can still be changed (a mask). Image::fromTexture shows it
  // at the rectangle's size in content units, so it needs no further scaling by the pixel
  // scale. Nothing, after one line, on failure.
  std::shared_ptr<Texture> capture(const DisplayObject& object, const Rect& contentRect);

  void setFullscreen(bool on);
  bool isFullscreen() const;

  // ---- Clips: device pixels, nested ----
  // Intersects `devicePixels` with the current clip and makes that current; an empty
  // intersection draws nothing until popped.
  void pushClip(const PixelRect& devicePixels);
  // Restores the clip before the last push.
  void popClip();
  std::optional<PixelRect> currentClip() const;

  // ---- Off-screen targets ----
  // A transparent texture of w × h pixels to draw into; nothing, after one line, on failure.
  std::shared_ptr<Texture> createTarget(int w, int h);
  // Draws go into `target` (made by createTarget) until popTarget; clips start afresh there.
  // Any other texture draws nothing until popped (after one line).
  void pushTarget(Texture& target);
  void popTarget();
  // Pixel size of what is drawn into now: the pushed target's or the output's.
  int targetWidth() const;
  int targetHeight() const;
  // Fills the whole of what is drawn into now with `c`, clips aside.
  void clear(Color c);

  // ---- Used by the display objects while drawing ----
  void drawGroup(const Group& g, float alpha);
  // The object's content box `box` (local coordinates) filled with the texture, its colours
  // multiplied by `mod`.
  void drawTexture(const DisplayObject& o, Texture& t, const Rect& box, float alpha,
                   const Color& mod);
  // The same for a part of the texture only: `pixels` is a rectangle of its pixel grid.
  void drawTextureRegion(const DisplayObject& o, Texture& t, const Rect& pixels, const Rect& box,
                         float alpha, const Color& mod);
  // A sheet frame's region drawn into the local box `box` (trimming already applied by the
  // caller), a region stored turned going back a quarter turn; the object's blend mode.
  void drawSheetRegion(const DisplayObject& o, Texture& t, const SheetRegion& region,
                       const Rect& box, float alpha, const Color& mod);
  // A region of the texture copied into `dst` (device pixels) turned by `degrees` clockwise
  // about its centre, then flipped; colours multiplied by `mod`.
  void drawRegion(Texture& t, const PixelRect& region, const DeviceBox& dst, double degrees,
                  Flip flip, Rgba8 mod, BlendMode blend);
  // Triangles in device pixels: `indices` in threes (none: the vertices in threes), textured
  // when `t` is given, else filled with the vertices' colours.
  void drawTriangles(Texture* t, const Vertex* vertices, int vertexCount, const int* indices,
                     int indexCount, BlendMode blend);
  // A filled quad: the box in the object's local coordinates.
  void fillBox(const DisplayObject& o, const Rect& box, Color c, float alpha);
  // A straight band of the given width from p to q in local coordinates.
  void fillSegment(const DisplayObject& o, Point p, Point q, float width, Color c, float alpha);
  // Runs one drawing call as a full redraw would, free of the cut of the area being redrawn
  // (which goes to a scratch canvas, so nothing outside the area is kept): for the software
  // renderer's calls whose pixels may change when a clip cuts them (scaled, turned,
  // triangles); `pixels` is about what the call covers, which decides whether areas are joined.
  // `exactUnderClip`: the call gives a full redraw's pixels under the area's clip anyway, so an
  // area drawn straight on the canvas runs it as it is; any other call sends the area to the
  // scratch canvas.
  void withoutCut(float pixels, const std::function<void()>& draw, bool exactUnderClip = false);
  // Local → device pixels for the object being drawn.
  Matrix pixelMatrix(const DisplayObject& o) const { return current_ * o.localMatrix(); }

  // The SDL objects behind this renderer (internal/sdlrender.h).
  RendererNative& native() const { return *native_; }

 private:
  Renderer();
  void fillQuad(const Point (&p)[4], Color c, float alpha, BlendMode blend);
  // drawTexture and drawTextureRegion; pixels null: the whole texture.
  void copyTexture(const DisplayObject& o, Texture& t, const Rect* pixels, const Rect& box,
                   float alpha, const Color& mod);
  // Sets SDL's clip from the top of the stack.
  void applyClip();
  // The .cpp's drawing helpers that name SDL's types.
  friend struct RendererAccess;

  // The changed areas of the canvas, each redrawn on its own.
  void drawRegions(const DisplayObject& root, const std::vector<PixelRect>& areas);
  // The whole canvas at once, as drawTree draws it.
  void drawWhole(const DisplayObject& root);
  // The window's canvas matches the output's size; false when it cannot be made.
  bool ensureCanvas();
  // A software window draws into the window's surface itself, which keeps its pixels.
  bool drawsOnWindowSurface() const;

  std::unique_ptr<RendererNative> native_;
  float scale_ = 1, originX_ = 0, originY_ = 0;
  int windowedW_ = 0, windowedH_ = 0;  // the window's size before full screen
  Color clear_{0, 0, 0, 1};
  Matrix view_;
  Matrix current_;
  std::vector<PixelRect> clips_;
  // Per clip: the clip a full redraw would have there (without the area being redrawn).
  std::vector<std::optional<PixelRect>> uncut_;
  // The current clip is empty: nothing draws.
  bool clippedOut_ = false;
  // Pushed targets, innermost last, each with the clips of what was drawn into before it.
  struct PushedTarget {
    Texture* target;  // null: not a target of this renderer
    std::vector<PixelRect> outerClips;
    std::vector<std::optional<PixelRect>> outerUncut;
  };
  std::vector<PushedTarget> targets_;
  DamageTracker damage_;
  std::vector<PixelRect> drawn_;
  const PixelRect* cull_ = nullptr;  // while redrawing an area: objects outside it are skipped
  std::shared_ptr<Texture> canvas_;  // a GPU window's persistent canvas
  bool software_ = false;
  uint64_t frames_ = 0;  // drawings of the tree so far, whole or in part
  // Pixels drawn without the area's cut: in the areas being drawn, and per area last frame.
  double uncutPixels_ = 0, uncutPerArea_ = 0;
  std::shared_ptr<Texture> scratch_;  // where the changed areas are drawn before they are copied
  // Software with SDL's own stretch at hand: areas are drawn straight on the canvas, and only
  // an area with a call that a clip would change goes through the scratch canvas, which is let
  // go when no area has needed it for a while.
  bool directAreas_ = false;
  bool onScratch_ = false;    // the area being drawn goes through the scratch canvas
  bool uncutMissed_ = false;  // the area drawn straight met a call it could not draw exactly
  uint64_t scratchUsed_ = 0;  // the frame the scratch canvas was last drawn into
  // One changed area, on the canvas itself or through the scratch canvas; false when the
  // scratch canvas cannot be made.
  bool drawArea(const DisplayObject& root, const PixelRect& a, bool throughScratch);
};

}  // namespace engine
