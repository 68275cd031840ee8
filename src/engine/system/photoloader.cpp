// Picks the decoder from the file's first bytes: JPEG and PNG have their own (scaled and
// row by row), anything else SDL_image decodes whole, behind the shared size guard.
#include "engine/system/photoloader.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/core/folders.h"
#include "engine/render/imagefile.h"
#include "engine/render/internal/imagedecode.h"
#include "engine/system/photojpeg.h"
#include "engine/system/photopng.h"

namespace engine {
namespace {

enum class Kind { Jpeg, Png, Bmp, Webp, NoPhoto };

// Photos come as JPEG or PNG, now and then as BMP or WebP. Nothing else goes to a decoder:
// drawings, animations and documents are no photos, and SDL_image's loaders for the other
// formats trust sizes inside the file that no header check sees (a small GIF can ask for
// gigabytes) or leak memory on damaged files.
Kind kindOf(const uint8_t* head, size_t n) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto at = [&](size_t offset, const char* magic) {
    const size_t len = std::strlen(magic);
    return n >= offset + len && std::memcmp(head + offset, magic, len) == 0;
  };
  if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Kind::Jpeg;
  if (n >= 8 && std::memcmp(head, kPng, 8) == 0) return Kind::Png;
  if (at(0, "BM")) return Kind::Bmp;
  if (at(0, "RIFF") && at(8, "WEBP")) return Kind::Webp;
  return Kind::NoPhoto;
}

// The size a WebP file's first chunk gives (lossy, lossless or extended); the header check
// of the other formats does not read WebP.
std::optional<ImageSize> webpSize(const uint8_t* h, size_t n) {
  auto le = [&](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | h[at + static_cast<size_t>(i)];
    return v;
  };
  if (n >= 30 && std::memcmp(h + 12, "VP8X", 4) == 0)
    return ImageSize{static_cast<int>(le(24, 3) + 1), static_cast<int>(le(27, 3) + 1)};
  if (n >= 30 && std::memcmp(h + 12, "VP8 ", 4) == 0)
    return ImageSize{static_cast<int>(le(26, 2) & 0x3FFF), static_cast<int>(le(28, 2) & 0x3FFF)};
  if (n >= 25 && std::memcmp(h + 12, "VP8L", 4) == 0) {
    const uint32_t bits = le(21, 4);
    return ImageSize{static_cast<int>((bits & 0x3FFF) + 1),
                     static_cast<int>(((bits >> 14) & 0x3FFF) + 1)};
  }
  return std::nullopt;
}

std::string sizeText(long long w, long long h) {
  return std::to_string(w) + " x " + std::to_string(h) + " pixels";
}

// Why a picture of this size cannot be used, or empty when it can.
std::string refusal(const std::string& name, long long w, long long h) {
  if (w <= 0 || h <= 0) return name + " has no pixels";
  const long long shorter = std::min(w, h), longer = std::max(w, h);
  if (shorter < kPhotoMinSide || longer > shorter * kPhotoMaxAspect)
    return name + " is " + sizeText(w, h) + ": too thin a strip to make a puzzle of";
  if (!isImageSizeAllowed(w, h))
    return name + " is " + sizeText(w, h) + ", larger than the " + std::to_string(kMaxImageSide) +
           " a side and " + std::to_string(kMaxImagePixels / 1000000) +
           " megapixels a picture may have";
  return {};
}

// What SDL_image decoded, laid over white and shrunk.
std::optional<RgbImage> fromSurface(SDL_Surface* decoded, const std::string& name, int maxSide,
                                    std::string* error) {
  SDL_Surface* s = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(decoded);
  if (!s) {
    if (error) *error = "cannot read the pixels of " + name + ": " + SDL_GetError();
    return std::nullopt;
  }
  if (std::string why = refusal(name, s->w, s->h); !why.empty()) {
    SDL_FreeSurface(s);
    if (error) *error = why;
    return std::nullopt;
  }
  const PixelSize want = fitWithin(s->w, s->h, maxSide);
  RowShrinker shrink(s->w, s->h, want.width, want.height);
  std::vector<uint8_t> rgb(static_cast<size_t>(s->w) * 3);
  for (int y = 0; y < s->h; ++y) {
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x, p += 4) {
      const int a = p[3];
      for (int ch = 0; ch < 3; ++ch)
        rgb[static_cast<size_t>(x) * 3 + ch] =
            static_cast<uint8_t>((p[ch] * a + 255 * (255 - a) + 127) / 255);
    }
    shrink.addRow(rgb.data());
  }
  SDL_FreeSurface(s);
  return shrink.take();
}

// True when an uncompressed BMP is shorter than its rows need: SDL would make room for the
// whole picture before finding out, so a few bytes could cost hundreds of megabytes.
bool bmpCutShort(const uint8_t* h, size_t n, unsigned long long fileSize) {
  if (n < 30) return false;
  auto le = [&](size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | h[at + static_cast<size_t>(i)];
    return v;
  };
  const uint32_t dib = le(14, 4);
  long long w, rows, bits, compression = 0;
  if (dib == 12) {
    w = le(18, 2), rows = le(20, 2), bits = le(24, 2);
  } else {
    if (dib < 40 || n < 34) return false;
    w = le(18, 4), rows = std::llabs(static_cast<int32_t>(le(22, 4))), bits = le(28, 2);
    compression = le(30, 4);
  }
  if (compression != 0 && compression != 3 && compression != 6) return false;  // run lengths
  const unsigned long long rowBytes = static_cast<unsigned long long>((w * bits + 31) / 32) * 4;
  return fileSize < le(10, 4) + rowBytes * static_cast<unsigned long long>(rows);
}

// Either a file (path set) or bytes in memory; size is the file's or the bytes' length.
struct Source {
  std::string name;
  const std::string* path = nullptr;
  const uint8_t* data = nullptr;
  size_t size = 0;
};

std::optional<RgbImage> load(const Source& src, const uint8_t* head, size_t headSize,
                             std::optional<ImageSize> claimed, int maxSide, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<RgbImage> {
    if (error) *error = why;
    return std::nullopt;
  };
  const Kind kind = kindOf(head, headSize);
  if (kind == Kind::Webp) {
    claimed = webpSize(head, headSize);
    if (!claimed) return fail(src.name + " is a damaged WebP picture");
  }
  if (claimed)
    if (std::string why = refusal(src.name, claimed->width, claimed->height); !why.empty())
      return fail(why);
  if (kind == Kind::Bmp && bmpCutShort(head, headSize, src.size))
    return fail(src.name + " is cut short: the file ends before the picture does");
  std::optional<DecodedPhoto> decoded;
  switch (kind) {
    case Kind::Jpeg:
      decoded = src.path ? decodeJpegFile(*src.path, maxSide, error)
                         : decodeJpegBytes(src.data, src.size, src.name, maxSide, error);
      break;
    case Kind::Png:
      decoded = src.path ? decodePngFile(*src.path, maxSide, error)
                         : decodePngBytes(src.data, src.size, src.name, maxSide, error);
      break;
    case Kind::NoPhoto:
      return fail(src.name + " is not a picture that can be used (not a JPEG, PNG, BMP or " +
                  "WebP photo)");
    case Kind::Bmp:
    case Kind::Webp: {
      std::string why;
      SDL_Surface* s = src.path ? decodeImageFile(*src.path, &why)
                                : decodeImageBytes(src.data, src.size, src.name, &why);
      if (!s) return fail(src.name + " is not a picture that can be used (" + why + ")");
      return fromSurface(s, src.name, maxSide, error);
    }
  }
  if (!decoded) return std::nullopt;
  return orientUpright(std::move(decoded->image), decoded->orientation);
}

}  // namespace

std::optional<RgbImage> loadPhoto(const std::string& path, int maxSide, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<RgbImage> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (!fileExists(path)) {
    const std::string kind = unusualFileKind(path);
    return fail(kind.empty() ? "no such file: " + path : path + " is " + kind + ", not a picture");
  }
  uint8_t head[64] = {};
  size_t got = 0;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
  } else {
    return fail("cannot open " + path);
  }
  if (got == 0) return fail(path + " is empty");
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path, ec);
  Source src{path, &path, nullptr, ec ? 0 : static_cast<size_t>(bytes)};
  return load(src, head, got, imageFileSize(path), maxSide, error);
}

std::optional<RgbImage> loadPhotoBytes(const uint8_t* data, size_t size, const std::string& name,
                                       int maxSide, std::string* error) {
  if (!data || size == 0) {
    if (error) *error = name + " is empty";
    return std::nullopt;
  }
  Source src{name, nullptr, data, size};
  return load(src, data, size, imageSizeInBytes(data, size), maxSide, error);
}

bool savePhoto(const RgbImage& image, const std::string& target, std::string* error) {
  auto bytes = encodeJpeg(image, kPhotoJpegQuality, error);
  return bytes && writeFileAtomic(target, *bytes, error);
}

bool preparePhoto(const std::string& source, const std::string& target, std::string* error,
                  int maxSide) {
  auto photo = loadPhoto(source, maxSide, error);
  return photo && savePhoto(*photo, target, error);
}

}  // namespace engine
