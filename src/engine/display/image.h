// Image objects: a picture file (or a ready texture) shown at a given or natural size.
// Files are shared through the texture cache; a missing file gives an empty object that
// draws nothing, after one console line.
#pragma once

#include <memory>
#include <string>

#include "engine/core/folders.h"
#include "engine/display/object.h"
#include "engine/render/texture.h"

namespace engine {

class Image : public DisplayObject {
 public:
  // A relative path is read from the resource folder. Width/height ≤ 0: the natural size
  // (an "@2x" file counts half its pixels, so the size never depends on the screen).
  static std::shared_ptr<Image> create(const std::string& path, float w = 0, float h = 0);
  static std::shared_ptr<Image> create(Folder base, const std::string& name, float w = 0,
                                       float h = 0);
  static std::shared_ptr<Image> fromTexture(TexturePtr t, float w = 0, float h = 0);

  float width() const override { return w_; }
  float height() const override { return h_; }
  void setSize(float w, float h);
  // Shapes the picture with a greyscale mask (see Texture::masked), baked once into a copy of
  // its pixels; a relative path is read from the resource folder. False after one console
  // line when the mask cannot be applied (the image stays as it was).
  bool setMask(const std::string& maskPath);
  // Nothing when the file could not be read.
  const TexturePtr& texture() const { return tex_; }
  bool isEmpty() const { return !tex_; }

  void draw(Renderer& r, float parentAlpha) const override;
  bool drawsAsOneCopy() const override { return true; }

 private:
  Image() = default;
  TexturePtr tex_;
  float w_ = 0, h_ = 0;
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace engine
