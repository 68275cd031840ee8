// Image objects; see image.h.
#include "engine/display/image.h"

#include <algorithm>

#include "engine/render/renderer.h"

namespace engine {

// Builds images around a possibly null texture. Both create calls resolve a path, load it and end
// here. Each side not above 0 falls back on its own: w 50, h 0 on a 200 by 100 texture gives 50 by
// 100, proportions not kept.
std::shared_ptr<Image> Image::fromTexture(TexturePtr t, float w, float h) {
  std::shared_ptr<Image> img(new Image());
  img->tex_ = std::move(t);
  const float nw = img->tex_ ? img->tex_->width() : 0, nh = img->tex_ ? img->tex_->height() : 0;
  img->w_ = w > 0 ? w : nw;
  img->h_ = h > 0 ? h : nh;
  return img;
}

std::shared_ptr<Image> Image::create(const std::string& path, float w, float h) {
  return fromTexture(textures().load(joinPath(folders().resourceDir(), path)), w, h);
}

std::shared_ptr<Image> Image::create(Folder base, const std::string& name, float w, float h) {
  return fromTexture(textures().load(folders().path(base, name)), w, h);
}

void Image::setSize(float w, float h) {
  w = std::max(0.f, w);
  h = std::max(0.f, h);
  // Compared after clamping, so -5 on a zero width changes nothing.
  if (w == w_ && h == h_) return;
  w_ = w;
  h_ = h;
  markDirty();
}

bool Image::setMask(const std::string& maskPath) {
  if (!tex_) return false;
  // Masked at the current size; a later setSize stretches this result without baking again.
  auto m = tex_->masked(joinPath(folders().resourceDir(), maskPath), w_, h_);
  if (!m) return false;
  tex_ = std::move(m);
  markDirty();
  return true;
}

void Image::draw(Renderer& r, float parentAlpha) const {
  if (tex_) r.drawTexture(*this, *tex_, localBounds(), parentAlpha * alpha(), tint());
}

}  // namespace engine
