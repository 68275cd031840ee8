// Textures and the texture cache: decoded images shared by every object that shows them.
// The cache is keyed by full path, picks the "@2x" file on dense screens and sets linear
// filtering on every texture (the software renderer samples nearest otherwise).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Renderer;
struct TextureNative;

// How many pictures of a megabyte or more have had their decoded pixels copied into a texture
// (and freed) so far: the frame gives such memory back to the system.
uint64_t largePictureUploads();

class Texture {
 public:
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // RGBA bytes, 4 per pixel, rows top to bottom (procedural art, masks, tests).
  static std::shared_ptr<Texture> fromPixels(int w, int h, const uint8_t* rgba,
                                             float density = 1.f);
  // ARGB words (alpha in the top byte), `pitch` words a row, rows top to bottom.
  static std::shared_ptr<Texture> fromArgb(int w, int h, const uint32_t* argb, int pitch,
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

  // True while the decoded pixels are still at hand (they have not gone to the GPU yet), so
  // readPixelRow and readPixels can serve them without a draw.
  bool hasCpuPixels() const;

  // Sends the pixels to the GPU of this renderer now rather than at the first draw.
  bool upload(Renderer& r);

  // The SDL objects behind it (internal/sdlrender.h).
  TextureNative& native() const { return *native_; }

 private:
  friend class TextureCache;
  friend struct TextureAccess;  // texture.cpp's maker for the SDL side
  Texture();
  std::unique_ptr<TextureNative> native_;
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
  void dropGpuTextures(const Renderer& r);
  size_t size() const;

 private:
  float pixelScale_ = 1;
  // Weak: a texture lives while an object shows it, so left screens give their memory back.
  std::unordered_map<std::string, std::weak_ptr<Texture>> entries_;
};

TextureCache& textures();

}  // namespace engine
