// Off-screen captures: what a part of the screen or one object looks like, drawn into a
// new image at device-pixel resolution. The image owns its pixels, so it stays valid after
// the objects and the scene it was taken from are gone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/display/image.h"
#include "engine/display/object.h"
#include "engine/render/texture.h"

namespace engine {

class Renderer;

// A content rectangle of what `tree` draws (placed as on screen), as a new texture of
// rect size × pixel scale device pixels. Colours are straight (not premultiplied by the
// coverage), so soft edges keep their colour when drawn again. Nothing, after one line, on
// failure.
TexturePtr captureRect(Renderer& r, const DisplayObject& tree, const Rect& contentRect);
// The object's content bounds, widened to whole device pixels so that nothing is cut or
// resampled; `captured` receives the rectangle taken.
TexturePtr captureBounds(Renderer& r, const DisplayObject& object, Rect* captured = nullptr);
// The same as an image object shown at the rectangle's size, anchored at its top-left
// corner and placed on the rectangle.
ImagePtr captureImage(Renderer& r, const DisplayObject& tree, const Rect& contentRect);

// RGBA bytes (4 per pixel, rows top to bottom) of a texture whose pixels are still on the
// CPU; nothing once they went to the GPU.
struct Pixels {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};
std::optional<Pixels> readPixels(const Texture& t);
// Pixels [x, x + count) of row y of such a texture as RGBA bytes, the same bytes readPixels gives,
// for readers that take a picture apart on several threads at once. False when the pixels
// are gone or stored in a form that only a whole read converts.
bool readPixelRow(const Texture& t, int y, int x, int count, uint8_t* rgba);

// RGBA pixels (4 bytes each, rows top to bottom) filled on any thread, then handed to a texture
// on the frame thread without a copy: fresh memory is costly to touch, so it is touched once.
class PixelCanvas {
 public:
  PixelCanvas() = default;
  // Transparent; empty when w or h is not positive or the memory cannot be had.
  PixelCanvas(int w, int h);
  ~PixelCanvas();
  PixelCanvas(PixelCanvas&& other) noexcept;
  PixelCanvas& operator=(PixelCanvas&& other) noexcept;

  bool empty() const { return !buffer_; }
  int width() const { return w_; }
  int height() const { return h_; }
  int pitch() const { return pitch_; }  // bytes from one row to the next
  uint8_t* row(int y);
  // On the frame thread: a texture of `density` pixels per unit taking the pixels; the canvas
  // is empty afterwards. Nothing when it was empty.
  TexturePtr toTexture(float density);

 private:
  struct Buffer;
  Buffer* buffer_ = nullptr;
  int w_ = 0, h_ = 0, pitch_ = 0;
};

}  // namespace engine
