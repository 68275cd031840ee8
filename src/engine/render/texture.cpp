// Texture loading and sharing; see texture.h.
#include "engine/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/render/imagefile.h"
#include "engine/render/internal/imagedecode.h"
#include "engine/render/internal/sdlrender.h"

namespace engine {
namespace {
// Raw, non-owning pointers: both TextureAccess::make overloads add to this set and ~Texture takes
// out, so dropGpuTextures also reaches textures that are in no cache, such as masked copies. It
// has no lock, which is why the decode threads hand back surfaces and never build a Texture.
std::unordered_set<Texture*>& live() {
  static std::unordered_set<Texture*> s;
  return s;
}

// Files decoded together by a few threads, each taking the next file not yet taken.
struct DecodeJob {
  // A reference to the caller's list, so the job must not outlive it. `surfaces` has to be sized
  // to match before a thread starts, since each thread writes straight into the slot of the index
  // it took.
  const std::vector<std::string>& files;
  std::vector<SDL_Surface*> surfaces;
  std::atomic<size_t> next{0};
};

// Thread entry point, also called directly by preload() when no thread could be started. A file
// that fails leaves null in its slot.
int decodeFiles(void* data) {
  auto& job = *static_cast<DecodeJob*>(data);
  // The atomic `next++` hands each index to one thread only. With 3 files the threads take 0, 1
  // and 2 between them, and each one stops when it draws 3 or more.
  for (size_t i; (i = job.next++) < job.files.size();)
    job.surfaces[i] = decodeImageFile(job.files[i], nullptr);
  return 0;
}

// "dir/name.png" → "dir/name@2x.png"; empty when the name has no extension.
std::string twoXName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(0, dot) + "@2x" + path.substr(dot);
}
}  // namespace

struct TextureAccess {
  static std::shared_ptr<Texture> make(SDL_Surface* surface, float density) {
    // The constructor is private, so std::make_shared could not call it; this struct can, as a
    // friend.
    std::shared_ptr<Texture> t(new Texture());
    // The texture owns the surface from here on; it is freed by sdlTexture after a successful
    // upload, or else by ~Texture.
    t->native_->surface = surface;
    t->w_ = surface->w;
    t->h_ = surface->h;
    // width() and height() divide by the density, so zero or a negative value becomes 1.
    t->density_ = density > 0 ? density : 1.f;
    live().insert(t.get());
    return t;
  }
  // This renderer went away (SDL freed its textures): forget ours if it was made there.
  static std::shared_ptr<Texture> make(SDL_Texture* texture, SDL_Renderer* owner, int w, int h,
                                       float density) {
    std::shared_ptr<Texture> t(new Texture());
    t->native_->texture = texture;
    t->native_->owner = owner;
    t->w_ = w;
    t->h_ = h;
    t->density_ = density > 0 ? density : 1.f;
    live().insert(t.get());
    return t;
  }
  // Only clears pointers, and leaves textures belonging to another renderer alone. A surface not
  // yet uploaded stays, so such a texture can still go to a new renderer.
  static void dropGpu(Texture& t, SDL_Renderer* r) {
    if (t.native_->owner != r) return;
    // SDL_DestroyRenderer already freed the texture itself.
    t.native_->texture = nullptr;
    t.native_->scaled = nullptr;
    // Without this, a later renderer allocated at the same address would pass for the old owner in
    // sdlTexture.
    t.native_->owner = nullptr;
  }
};

Texture::Texture() : native_(std::make_unique<TextureNative>()) {}

// A renderer's destruction must be followed by dropGpuTextures before its textures die here; that
// nulls the pointers, which would otherwise be destroyed a second time.
Texture::~Texture() {
  live().erase(this);
  if (native_->scaled) SDL_DestroyTexture(native_->scaled);
  if (native_->texture) SDL_DestroyTexture(native_->texture);
  if (native_->surface) SDL_FreeSurface(native_->surface);
}

// Takes over the surface. Null passes through as null, so the result of a failed creation needs no
// check of its own.
std::shared_ptr<Texture> textureFromSurface(SDL_Surface* surface, float density) {
  if (!surface) return nullptr;
  return TextureAccess::make(surface, density);
}

// Takes over a finished texture. There is no surface behind it, so hasCpuPixels() is false and
// sdlTexture cannot rebuild it from pixels for another renderer.
std::shared_ptr<Texture> textureFromSdl(SDL_Texture* texture, SDL_Renderer* owner, int w, int h,
                                        float density) {
  if (!texture) return nullptr;
  return TextureAccess::make(texture, owner, w, h, density);
}

// Borrowed: the pointer goes stale once sdlTexture uploads the picture, because the surface is
// freed there.
SDL_Surface* cpuPixels(const Texture& t) { return t.native().surface; }
bool Texture::hasCpuPixels() const { return native_->surface != nullptr; }

bool Texture::upload(Renderer& r) { return sdlTexture(*this, sdlRenderer(r)) != nullptr; }

std::shared_ptr<Texture> Texture::fromPixels(int w, int h, const uint8_t* rgba, float density) {
  if (w <= 0 || h <= 0 || !rgba) return nullptr;
  // RGBA32 names the byte order in memory (R, G, B, A) on either endianness, which matches the
  // incoming bytes.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  // Row by row, because SDL may pad the surface's rows beyond w * 4 bytes.
  for (int y = 0; y < h; ++y)
    SDL_memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch,
               rgba + static_cast<size_t>(y) * w * 4, static_cast<size_t>(w) * 4);
  return textureFromSurface(s, density);
}

std::shared_ptr<Texture> Texture::fromArgb(int w, int h, const uint32_t* argb, int pitch,
                                           float density) {
  // `pitch` counts words, not bytes: with w = 3 and pitch = 5, row 2 starts at word 10. A pitch
  // below w would make rows overlap.
  if (w <= 0 || h <= 0 || !argb || pitch < w) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  for (int y = 0; y < h; ++y)
    SDL_memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch,
               argb + static_cast<size_t>(y) * pitch, static_cast<size_t>(w) * 4);
  return textureFromSurface(s, density);
}

namespace {
// Every pixel fully opaque: no alpha channel, or one that is 255 throughout.
bool opaqueSurface(SDL_Surface* s) {
  // A colour key makes matching pixels see-through even where the format has no alpha.
  if (SDL_HasColorKey(s)) return false;
  if (const SDL_Palette* p = s->format->palette) {
    // A palette may carry alpha of its own (a PNG's see-through entries).
    for (int i = 0; i < p->ncolors; ++i)
      if (p->colors[i].a != SDL_ALPHA_OPAQUE) return false;
    return true;
  }
  if (!s->format->Amask) return true;
  // The scan below reads whole 32-bit words; for other depths with alpha the cautious answer is
  // "not opaque".
  if (s->format->BytesPerPixel != 4) return false;
  const Uint32 mask = s->format->Amask;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                      static_cast<size_t>(y) * s->pitch);
    for (int x = 0; x < s->w; ++x)
      if ((row[x] & mask) != mask) return false;
  }
  return true;
}

bool softwareRenderer(SDL_Renderer* r) {
  SDL_RendererInfo info;
  return r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

// The format SDL_CreateTextureFromSurface picks for this surface.
Uint32 textureFormatFor(SDL_Renderer* r, SDL_Surface* s) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(r, &info) != 0 || info.num_texture_formats == 0)
    return SDL_PIXELFORMAT_ARGB8888;
  const SDL_PixelFormat* fmt = s->format;
  const bool keyed = SDL_HasColorKey(s);
  bool needAlpha = fmt->Amask || keyed;
  if (fmt->palette) {
    for (int i = 0; i < fmt->palette->ncolors && !needAlpha; ++i)
      needAlpha = fmt->palette->colors[i].a != SDL_ALPHA_OPAQUE;
  }
  const auto offers = [&](Uint32 f) {
    for (Uint32 i = 0; i < info.num_texture_formats; ++i)
      if (info.texture_formats[i] == f) return true;
    return false;
  };
  // A keyed surface without alpha needs a format that has it, so its own format is not considered;
  // the same channel order with alpha added is tried first.
  if (!fmt->Amask && keyed) {
    if (fmt->format == SDL_PIXELFORMAT_RGB888 && offers(SDL_PIXELFORMAT_ARGB8888))
      return SDL_PIXELFORMAT_ARGB8888;
    if (fmt->format == SDL_PIXELFORMAT_BGR888 && offers(SDL_PIXELFORMAT_ABGR8888))
      return SDL_PIXELFORMAT_ABGR8888;
  } else if (offers(fmt->format)) {
    return fmt->format;
  }
  for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
    const Uint32 f = info.texture_formats[i];
    if (!SDL_ISPIXELFORMAT_FOURCC(f) && SDL_ISPIXELFORMAT_ALPHA(f) == needAlpha) return f;
  }
  return info.texture_formats[0];
}

// For the software renderer: the texture SDL_CreateTextureFromSurface would make, but one whose
// pixels the renderer can read (a streaming texture is a plain surface there too), so that a
// picture zoomed past the screen is stretched only where it shows.
SDL_Texture* readableTexture(SDL_Renderer* r, SDL_Surface* s) {
  const Uint32 format = textureFormatFor(r, s);
  SDL_Texture* t = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
  if (!t) return nullptr;
  // Stays -1 if the conversion below fails, so the empty texture is destroyed instead of being
  // returned.
  int ok = -1;
  // Pixels can be copied as they are only if the formats agree and there is no colour key beside
  // an alpha channel; otherwise a conversion has to turn the key into alpha.
  if (format == s->format->format && !(s->format->Amask && SDL_HasColorKey(s))) {
    const bool lock = SDL_MUSTLOCK(s);
    if (lock) SDL_LockSurface(s);
    ok = SDL_UpdateTexture(t, nullptr, s->pixels, s->pitch);
    if (lock) SDL_UnlockSurface(s);
  } else if (SDL_Surface* c = SDL_ConvertSurfaceFormat(s, format, 0)) {
    ok = SDL_UpdateTexture(t, nullptr, c->pixels, c->pitch);
    SDL_FreeSurface(c);
  }
  if (ok != 0) {
    SDL_DestroyTexture(t);
    return nullptr;
  }
  return t;
}

}  // namespace

namespace {
// Bytes, not pixels: a 512 × 512 picture at 4 bytes a pixel is 2048 * 512 = 1048576 and just
// counts.
constexpr size_t kLargePicture = size_t{1} << 20;
uint64_t gLargeUploads = 0;
}  // namespace

uint64_t largePictureUploads() { return gLargeUploads; }

// Returns the texture for this renderer, making it if needed: pixels come from the kept surface,
// or from the file again if they were dropped, and are freed once uploaded. Null means there are
// no pixels or SDL failed. The texture stays owned by `t`.
SDL_Texture* sdlTexture(Texture& t, SDL_Renderer* r) {
  TextureNative& n = t.native();
  if (n.texture && n.owner == r) return n.texture;
  // Must be worked out before the reread below, which clears sourceDropped.
  const bool again = n.sourceDropped && n.owner == r;
  if (n.sourceDropped && !n.surface && r) {
    std::string why;
    n.surface = decodeImageFile(t.path(), &why);
    // The stored width and height stay fixed for the texture's life, so a file that has since
    // changed size is refused.
    if (n.surface && (n.surface->w != t.pixelWidth() || n.surface->h != t.pixelHeight())) {
      why = t.path() + " is no longer the picture it was";
      SDL_FreeSurface(n.surface);
      n.surface = nullptr;
    }
    if (n.surface) {
      n.sourceDropped = n.rereadFailed = false;
    } else {
      // Tried again at the next need; told once.
      if (!n.rereadFailed) log("Image: cannot read the picture again: " + why);
      n.rereadFailed = true;
      return nullptr;
    }
  }
  if (!n.surface || !r) return nullptr;
  // The same pixels again for the same renderer: the kept scaled copy still holds.
  if (n.scaled && !again) SDL_DestroyTexture(n.scaled);
  if (!again) n.scaled = nullptr;
  if (n.texture) SDL_DestroyTexture(n.texture);
  n.texture = softwareRenderer(r) ? readableTexture(r, n.surface)
                                  : SDL_CreateTextureFromSurface(r, n.surface);
  n.owner = r;
  // The surface is still held at this point, so the next call can try again.
  if (!n.texture) {
    log(std::string("Render: cannot make a texture: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureScaleMode(n.texture, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(n.texture, SDL_BLENDMODE_BLEND);
  // The pixels are final once they are a texture.
  n.opaque = opaqueSurface(n.surface);
  // Counted only after success and before the surface is freed, as its pitch and height give the
  // size.
  if (static_cast<size_t>(n.surface->pitch) * n.surface->h >= kLargePicture) ++gLargeUploads;
  SDL_FreeSurface(n.surface);
  n.surface = nullptr;
  return n.texture;
}

// Works on an ARGB copy of the picture and multiplies its alpha by the mask's coverage, sampled
// bilinearly at each picture pixel's centre. This texture is left unchanged, and the result has no
// path, so it is not shared through the cache.
std::shared_ptr<Texture> Texture::masked(const std::string& maskFile, float width,
                                         float height) const {
  std::string why;
  SDL_Surface* maskRaw = decodeImageFile(maskFile, &why);
  if (!maskRaw) {
    log("Image: mask " + why);
    return nullptr;
  }
  SDL_Surface* mask = SDL_ConvertSurfaceFormat(maskRaw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(maskRaw);
  // The picture's pixels: still here if it never went to the GPU, else read again from its file.
  SDL_Surface* src = nullptr;
  if (native_->surface) {
    src = SDL_ConvertSurfaceFormat(native_->surface, SDL_PIXELFORMAT_ARGB8888, 0);
  } else if (!path_.empty()) {
    if (SDL_Surface* again = decodeImageFile(path_, nullptr)) {
      src = SDL_ConvertSurfaceFormat(again, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(again);
    }
  }
  // Either conversion may have failed, so whichever surface does exist is released here.
  if (!mask || !src || width <= 0 || height <= 0) {
    log("Image: cannot apply the mask " + maskFile + " (the picture's pixels are gone)");
    if (mask) SDL_FreeSurface(mask);
    if (src) SDL_FreeSurface(src);
    return nullptr;
  }
  const int mw = mask->w, mh = mask->h;
  const auto* mp = static_cast<const Uint32*>(mask->pixels);
  const int mpitch = mask->pitch / 4;
  // Coverage of one mask pixel: grey level times its own alpha, 0..1.
  auto cover = [&](int x, int y) -> float {
    // Zero outside the mask hides what lies beyond it and fades the border, where the bilinear
    // sample mixes inside and outside pixels.
    if (x < 0 || y < 0 || x >= mw || y >= mh) return 0.f;
    const Uint32 v = mp[y * mpitch + x];
    // For 0x80FFFFFF the grey is 1 and the alpha 128 / 255, so the coverage is about 0.5.
    const float grey = ((v >> 16 & 255) + (v >> 8 & 255) + (v & 255)) / (3 * 255.f);
    return grey * (v >> 24) / 255.f;
  };
  const float unitsPerPxX = width / src->w, unitsPerPxY = height / src->h;
  auto* sp = static_cast<Uint32*>(src->pixels);
  const int spitch = src->pitch / 4;
  for (int y = 0; y < src->h; ++y) {
    // Mask coordinates of this pixel's centre (mask pixel centres at i + 0.5).
    const float my = ((y + 0.5f) * unitsPerPxY - height / 2) + mh / 2.f - 0.5f;
    // floor, not a plain cast: -0.25 must give -1 with a fraction of 0.75, whereas a cast would
    // give 0 and a negative weight.
    const int y0 = static_cast<int>(std::floor(my));
    const float fy = my - y0;
    for (int x = 0; x < src->w; ++x) {
      // With width 100, a picture 200 pixels wide and a mask 50 wide, x = 100 gives 50.25 - 50 +
      // 25 - 0.5 = 24.75: mask columns 24 and 25, weighted 0.25 and 0.75.
      const float mx = ((x + 0.5f) * unitsPerPxX - width / 2) + mw / 2.f - 0.5f;
      const int x0 = static_cast<int>(std::floor(mx));
      const float fx = mx - x0;
      const float c = (cover(x0, y0) * (1 - fx) + cover(x0 + 1, y0) * fx) * (1 - fy) +
                      (cover(x0, y0 + 1) * (1 - fx) + cover(x0 + 1, y0 + 1) * fx) * fy;
      Uint32& p = sp[y * spitch + x];
      // Alpha 200 under coverage 0.5 becomes 100. The colour bits stay as they are, since the
      // alpha is not premultiplied.
      const Uint32 a = static_cast<Uint32>(std::lround((p >> 24) * std::clamp(c, 0.f, 1.f)));
      p = (p & 0x00ffffff) | (a << 24);
    }
  }
  SDL_FreeSurface(mask);
  // `src` now belongs to the new texture and must not be freed here.
  auto out = textureFromSurface(src, density_);
  return out;
}

// The name returned is also the cache key, so load() and preload() must both go through here to
// share a picture. The disk is asked on each call when the scale is 1.3 or more.
std::string TextureCache::chooseFile(const std::string& path) const {
  if (pixelScale_ >= 1.3f) {
    const std::string hi = twoXName(path);
    if (!hi.empty() && fileExists(hi)) return hi;
  }
  return path;
}

TexturePtr TextureCache::load(const std::string& path) {
  const std::string file = chooseFile(path);
  // An entry may outlive its texture; lock() then gives null and the file is decoded anew,
  // replacing the entry.
  if (auto it = entries_.find(file); it != entries_.end()) {
    if (auto t = it->second.lock()) return t;
  }
  std::string why;
  SDL_Surface* s = decodeImageFile(file, &why);
  if (!s) {
    log("Image: " + why);
    return nullptr;
  }
  // A 200-pixel-wide "@2x" file gets density 2 and so measures 100 content units, like its plain
  // 100-pixel twin.
  auto t = textureFromSurface(s, file == path ? 1.f : 2.f);
  // The file actually read, not the path asked for: masked() and sdlTexture reread from it.
  t->path_ = file;
  t->native_->fromFile = true;
  entries_[file] = t;
  return t;
}

// Three stages: sort out what is already shared, decode the rest on threads, then build textures
// on the calling thread, because entries_ and live() have no lock. The cache keeps weak references
// only, so dropping the result frees pictures nobody else holds.
std::vector<TexturePtr> TextureCache::preload(const std::vector<std::string>& paths) {
  std::vector<TexturePtr> kept;
  std::vector<std::string> files;  // to decode, each once
  std::vector<float> density;
  for (const auto& path : paths) {
    const std::string file = chooseFile(path);
    if (auto it = entries_.find(file); it != entries_.end())
      if (auto t = it->second.lock()) {
        kept.push_back(std::move(t));
        continue;
      }
    // Different paths can lead to the same file, for instance a plain name and its "@2x" name on a
    // dense screen; it is decoded once.
    if (std::find(files.begin(), files.end(), file) == files.end() && fileExists(file)) {
      files.push_back(file);
      density.push_back(file == path ? 1.f : 2.f);
    }
  }
  if (files.empty()) return kept;
  // Sets SDL_image's decoders up here, once; on the threads its loaders then only set the
  // same "ready" flag again, and each file has its own decoder state.
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  DecodeJob job{files, std::vector<SDL_Surface*>(files.size(), nullptr)};
  // SDL's own threads: SDL frees what a thread kept (its error text) when the thread ends,
  // which it cannot do for threads it never saw.
  std::vector<SDL_Thread*> threads;
  // At most four threads, and no more than there are files. One that fails to start is left out,
  // and the others take its share.
  for (size_t i = 0; i < std::min<size_t>(4, files.size()); ++i)
    if (SDL_Thread* t = SDL_CreateThread(decodeFiles, "decode", &job)) threads.push_back(t);
  if (threads.empty()) decodeFiles(&job);
  // `job` lives on this stack and the threads write into it, so they must have ended before the
  // surfaces are read or the function returns.
  for (SDL_Thread* t : threads) SDL_WaitThread(t, nullptr);
  std::vector<SDL_Surface*>& surfaces = job.surfaces;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!surfaces[i]) continue;
    auto t = textureFromSurface(surfaces[i], density[i]);
    t->path_ = files[i];
    t->native_->fromFile = true;
    entries_[files[i]] = t;
    kept.push_back(std::move(t));
  }
  return kept;
}

void TextureCache::dropGpuTextures(const Renderer& renderer) {
  SDL_Renderer* r = sdlRenderer(renderer);
  // Must come before the sweep below, which recognises lost textures by the pointers cleared here.
  for (Texture* t : live()) TextureAccess::dropGpu(*t, r);
  // Files decoded for that renderer cannot be drawn again; load them afresh next time.
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto t = it->second.lock();
    // Kept are textures that still have a texture for another renderer, their pixels, or a file to
    // reread. Erasing does not destroy a texture that objects still hold; the next load() simply
    // makes a new one.
    if (!t || (!t->native_->texture && !t->native_->surface && !t->native_->sourceDropped)) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

// Counts only entries whose texture is alive; expired ones stay in the map until a new load
// replaces them or dropGpuTextures sweeps them out.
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
