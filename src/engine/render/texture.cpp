// Texture loading and sharing; see texture.h.
#include "engine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <unordered_set>

#include "engine/core/log.h"
#include "engine/system/folders.h"

namespace engine {
namespace {
std::unordered_set<Texture*>& live() {
  static std::unordered_set<Texture*> s;
  return s;
}

// "dir/name.png" → "dir/name@2x.png"; empty when the name has no extension.
std::string twoXName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(0, dot) + "@2x" + path.substr(dot);
}
}  // namespace

Texture::~Texture() {
  live().erase(this);
  if (tex_) SDL_DestroyTexture(tex_);
  if (surface_) SDL_FreeSurface(surface_);
}

std::shared_ptr<Texture> Texture::fromSurface(SDL_Surface* surface, float density) {
  if (!surface) return nullptr;
  std::shared_ptr<Texture> t(new Texture());
  t->surface_ = surface;
  t->w_ = surface->w;
  t->h_ = surface->h;
  t->density_ = density > 0 ? density : 1.f;
  live().insert(t.get());
  return t;
}

std::shared_ptr<Texture> Texture::fromPixels(int w, int h, const uint8_t* rgba, float density) {
  if (w <= 0 || h <= 0 || !rgba) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  for (int y = 0; y < h; ++y)
    SDL_memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, rgba + static_cast<size_t>(y) * w * 4,
               static_cast<size_t>(w) * 4);
  return fromSurface(s, density);
}

SDL_Texture* Texture::sdl(SDL_Renderer* r) {
  if (tex_ && owner_ == r) return tex_;
  if (!surface_ || !r) return nullptr;
  if (tex_) SDL_DestroyTexture(tex_);
  tex_ = SDL_CreateTextureFromSurface(r, surface_);
  owner_ = r;
  if (!tex_) {
    log(std::string("Render: cannot make a texture: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureScaleMode(tex_, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(tex_, SDL_BLENDMODE_BLEND);
  SDL_FreeSurface(surface_);
  surface_ = nullptr;
  return tex_;
}

void Texture::dropGpu(SDL_Renderer* r) {
  if (owner_ != r) return;
  // SDL_DestroyRenderer already freed the texture itself.
  tex_ = nullptr;
  owner_ = nullptr;
}

std::string TextureCache::chooseFile(const std::string& path) const {
  if (pixelScale_ >= 1.3f) {
    const std::string hi = twoXName(path);
    if (!hi.empty() && fileExists(hi)) return hi;
  }
  return path;
}

TexturePtr TextureCache::load(const std::string& path) {
  const std::string file = chooseFile(path);
  if (auto it = entries_.find(file); it != entries_.end()) {
    if (auto t = it->second.lock()) return t;
  }
  SDL_Surface* s = fileExists(file) ? IMG_Load(file.c_str()) : nullptr;
  if (!s) {
    log(fileExists(file) ? "Image: cannot read " + file + ": " + IMG_GetError()
                         : "Image: file not found: " + file);
    return nullptr;
  }
  auto t = Texture::fromSurface(s, file == path ? 1.f : 2.f);
  t->path_ = file;
  entries_[file] = t;
  return t;
}

void TextureCache::dropGpuTextures(SDL_Renderer* r) {
  for (Texture* t : live()) t->dropGpu(r);
  // Files decoded for that renderer cannot be drawn again; load them afresh next time.
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto t = it->second.lock();
    if (!t || (!t->tex_ && !t->surface_)) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

size_t TextureCache::size() const {
  size_t n = 0;
  for (auto& [k, w] : entries_) n += w.expired() ? 0 : 1;
  return n;
}

TextureCache& textures() {
  static TextureCache c;
  return c;
}

}  // namespace engine
