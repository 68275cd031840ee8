// Textures and the texture cache: decoded images shared by every object that shows them.
// The cache is keyed by full path, picks the "@2x" file on dense screens and sets linear
// filtering on every texture (the software renderer samples nearest otherwise).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace engine {

class Texture {
 public:
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Takes ownership of the surface; the GPU texture is made on first use.
  static std::shared_ptr<Texture> fromSurface(SDL_Surface* surface, float density = 1.f);
  // RGBA bytes, 4 per pixel, rows top to bottom (procedural art, masks, tests).
  static std::shared_ptr<Texture> fromPixels(int w, int h, const uint8_t* rgba,
                                             float density = 1.f);

  int pixelWidth() const { return w_; }
  int pixelHeight() const { return h_; }
  // Pixels per content unit of the file: 2 for an "@2x" file.
  float density() const { return density_; }
  // Natural size in content units.
  float width() const { return w_ / density_; }
  float height() const { return h_ / density_; }
  const std::string& path() const { return path_; }

  // A copy shaped by a greyscale mask file: white shows, black hides, and everything outside
  // the mask is hidden. The mask is centred on the picture at one mask pixel per content unit,
  // the picture covering width × height units. Nothing, after one line, when the mask or the
  // picture's pixels cannot be read.
  std::shared_ptr<Texture> masked(const std::string& maskFile, float width, float height) const;

  // A render target made by this renderer (Renderer::createTarget); owned from now on.
  static std::shared_ptr<Texture> fromTarget(SDL_Texture* target, SDL_Renderer* r, int w, int h,
                                             float density = 1.f);

  // The decoded pixels while they have not gone to the GPU (fresh loads and captures),
  // for work that reads or reshapes them (masks); nothing afterwards.
  SDL_Surface* cpuPixels() const { return surface_; }

  // The texture for this renderer, created (and the decoded pixels freed) on first call.
  SDL_Texture* sdl(SDL_Renderer* r);
  // This renderer went away (SDL freed its textures): forget ours if it was made there.
  void dropGpu(SDL_Renderer* r);

 private:
  friend class TextureCache;
  Texture() = default;
  SDL_Surface* surface_ = nullptr;
  SDL_Texture* tex_ = nullptr;
  SDL_Renderer* owner_ = nullptr;
  int w_ = 0, h_ = 0;
  float density_ = 1;
  std::string path_;
};

using TexturePtr = std::shared_ptr<Texture>;

class TextureCache {
 public:
  // Loads (or shares) the image at this path. Missing, unreadable or too large to show
  // (refused from its header, before decoding): one console line and nothing; the caller
  // shows an empty object.
  TexturePtr load(const std::string& path);
  // For screens that show many pictures at once: decodes the files of these paths that are
  // not shared yet on a few threads together, then keeps them as load() does, so the loads
  // that follow are look-ups. Hold the result until they are made. A file that cannot be
  // read is skipped without a word; its own load() then says so.
  std::vector<TexturePtr> preload(const std::vector<std::string>& paths);
  // The file that load() would read for this path on this screen ("@2x" or the plain one).
  std::string chooseFile(const std::string& path) const;

  // Device pixels per content unit; "@2x" files are preferred from 1.3 on.
  void setPixelScale(float s) { pixelScale_ = s; }
  float pixelScale() const { return pixelScale_; }

  // Called when a renderer is destroyed: textures made for it are gone.
  void dropGpuTextures(SDL_Renderer* r);
  size_t size() const;

 private:
  float pixelScale_ = 1;
  // Weak: a texture lives while an object shows it, so left screens give their memory back.
  std::unordered_map<std::string, std::weak_ptr<Texture>> entries_;
};

TextureCache& textures();

}  // namespace engine
