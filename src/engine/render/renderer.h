// The renderer: draws the display tree with SDL_Renderer into a window (GPU when there is
// one, else software) or into a software surface (headless runs, tests, screenshots).
// It owns the letterbox view: content coordinates → device pixels.
#pragma once

#include <memory>
#include <string>

#include "engine/display/object.h"

struct SDL_Renderer;
struct SDL_Window;
struct SDL_Surface;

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

  void setClearColor(Color c) { clear_ = c; }
  // Clears, draws the tree and shows the result.
  void drawFrame(const DisplayObject& root);
  // Clears and draws without showing (for screenshots and benchmarks).
  void drawTree(const DisplayObject& root);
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
  // Local → device pixels for the object being drawn.
  Matrix pixelMatrix(const DisplayObject& o) const { return current_ * o.localMatrix(); }

 private:
  Renderer() = default;
  void fillQuad(const Point (&p)[4], Color c, float alpha, BlendMode blend);
  // drawTexture and drawTextureRegion; pixels null: the whole texture.
  void copyTexture(const DisplayObject& o, Texture& t, const Rect* pixels, const Rect& box,
                   float alpha, const Color& mod);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  float scale_ = 1, originX_ = 0, originY_ = 0;
  int windowedW_ = 0, windowedH_ = 0;  // the window's size before full screen
  Color clear_{0, 0, 0, 1};
  Matrix view_;
  Matrix current_;
};

}  // namespace engine
