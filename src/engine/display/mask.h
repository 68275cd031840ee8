// Greyscale masks baked into a picture's alpha: white shows, black hides, grey lets part
// through, and everything outside the mask is hidden. The work is done once, into a new
// texture, so a masked object costs nothing extra per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/image.h"
#include "engine/display/object.h"
#include "engine/render/texture.h"

namespace engine {

class Renderer;

class Mask {
 public:
  // A picture file read as a mask. Nothing, after one console line, when it is missing or
  // unreadable.
  static std::shared_ptr<Mask> load(const std::string& path);
  // The same without the line, for other threads: `problem` receives what load() would say.
  static std::shared_ptr<Mask> read(const std::string& path, std::string* problem);
  // RGBA bytes, 4 per pixel, rows top to bottom.
  static std::shared_ptr<Mask> fromPixels(int w, int h, const uint8_t* rgba);

  int width() const { return w_; }
  int height() const { return h_; }
  // How much of the picture shows through mask pixel (x, y): luminance times the mask's own
  // alpha, 0..255; 0 outside the mask.
  uint8_t coverage(int x, int y) const {
    return x < 0 || y < 0 || x >= w_ || y >= h_ ? 0 : cover_[static_cast<size_t>(y) * w_ + x];
  }
  // The coverage with a border of zeros all round, (width + 2) × (height + 2), made once
  // so that baking many pieces with one mask does not redo it.
  const std::vector<uint16_t>& paddedPlane() const { return plane_; }

 private:
  Mask() = default;
  int w_ = 0, h_ = 0;
  std::vector<uint8_t> cover_;
  std::vector<uint16_t> plane_;
};

using MaskPtr = std::shared_ptr<Mask>;

// Where the mask lies on the picture: its centre sits on the picture's centre moved by
// (x, y) content units, and one mask pixel covers xScale × yScale content units.
struct MaskPlacement {
  float xScale = 1, yScale = 1;
  float x = 0, y = 0;
};

// A new texture: the picture's pixels with their alpha multiplied by the mask, the picture
// covering width × height content units. The picture's pixels must still be on the CPU (a
// capture, or a file not drawn yet; a drawn file is read again). Nothing, after one line,
// when they cannot be had.
TexturePtr applyMask(const Texture& picture, const Mask& mask, float width, float height,
                     const MaskPlacement& placement = {});

// The same on RGBA bytes (4 per pixel, rows top to bottom, w × h) in place: their alpha
// multiplied by the mask, the pixels covering width × height content units. Safe on any
// thread; it gives exactly the pixels applyMask gives.
// `pitch` is the bytes from one row to the next, 0 for w × 4.
void maskPixels(uint8_t* rgba, int w, int h, const Mask& mask, float width, float height,
                const MaskPlacement& placement = {}, int pitch = 0);

// The object as drawn, captured at device resolution over its content bounds and masked
// there (the mask centred on those bounds): a new image anchored at its top-left corner
// and placed on those bounds in content coordinates. Nothing, after one line, on failure.
ImagePtr maskObject(Renderer& r, const DisplayObject& object, const Mask& mask,
                    const MaskPlacement& placement = {});

}  // namespace engine
