// Header sizes of the usual picture formats and the guarded decode; see imagefile.h.
// The headers are read through SDL_RWops so that files and bytes in memory share one reader.
#include "engine/render/imagefile.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/core/folders.h"
#include "engine/render/internal/imagedecode.h"

namespace engine {
namespace {

// Each byte is widened to uint32_t before its shift: promoted to plain int, a first byte of 0x80
// or more would be shifted into the sign bit. The bytes 00 00 02 80 give 640. PNG and JPEG headers
// store their numbers this way round, GIF and BMP the other.
uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
// Signed because a BMP height may be negative: 9C FF FF FF reads as -100.
int32_t le32(const uint8_t* p) {
  return static_cast<int32_t>(uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 |
                              p[0]);
}

// A short read counts as failure, so a truncated header never leaves half-filled bytes to be
// parsed.
bool readExactly(SDL_RWops* rw, void* out, size_t n) { return SDL_RWread(rw, out, 1, n) == n; }

// Walks the JPEG segments up to the first frame header; the rest of the file is not read.
std::optional<ImageSize> jpegSize(SDL_RWops* rw, Sint64 start) {
  // Skips the two bytes FF D8 that headerSize has already matched; the first segment follows them.
  if (SDL_RWseek(rw, start + 2, RW_SEEK_SET) < 0) return std::nullopt;
  // One marker is handled per pass; the cap bounds the work on a file made of countless tiny
  // segments, whose size then stays unknown.
  for (int segments = 0; segments < 4096; ++segments) {
    uint8_t b = 0;
    if (!readExactly(rw, &b, 1)) return std::nullopt;
    if (b != 0xFF) return std::nullopt;
    uint8_t marker = 0xFF;
    while (marker == 0xFF)  // fill bytes
      if (!readExactly(rw, &marker, 1)) return std::nullopt;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame
    uint8_t len[2];
    // The length counts its own two bytes, so a value below 2 is broken and would turn the skip
    // below into a step backwards.
    if (!readExactly(rw, len, 2) || be16(len) < 2) return std::nullopt;
    // C0 to CF start a frame, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding
    // settings).
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      uint8_t f[5];  // precision, height, width
      if (be16(len) < 7 || !readExactly(rw, f, 5)) return std::nullopt;
      // Height comes before width in the segment: 08 02 D0 05 00 gives 1280 x 720.
      return ImageSize{be16(f + 3), be16(f + 1)};
    }
    // The two length bytes are already read, so a length of 16 skips 14 more.
    if (SDL_RWseek(rw, be16(len) - 2, RW_SEEK_CUR) < 0) return std::nullopt;
  }
  return std::nullopt;
}

// Reads from the stream's current place and puts it back there.
std::optional<ImageSize> headerSize(SDL_RWops* rw) {
  const Sint64 start = SDL_RWtell(rw);
  if (start < 0) return std::nullopt;
  uint8_t h[32] = {};
  // A small file may fill less than the buffer, so each branch tests `got` against the last byte
  // it reads before trusting the fields.
  const size_t got = SDL_RWread(rw, h, 1, sizeof h);
  std::optional<ImageSize> size;
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got >= 24 && std::memcmp(h, kPng, 8) == 0 && std::memcmp(h + 12, "IHDR", 4) == 0) {
    const uint32_t w = be32(h + 16), ht = be32(h + 20);
    // PNG sizes go up to 2^31 - 1; clamp so larger claims still read as too large.
    size = ImageSize{static_cast<int>(std::min<uint32_t>(w, INT32_MAX)),
                     static_cast<int>(std::min<uint32_t>(ht, INT32_MAX))};
  } else if (got >= 10 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0)) {
    size = ImageSize{le16(h + 6), le16(h + 8)};
  } else if (got >= 26 && h[0] == 'B' && h[1] == 'M') {
    // A header of 12 bytes is the old BMP kind with 16-bit sizes; the others hold signed 32-bit
    // ones.
    if (le32(h + 14) == 12) {
      size = ImageSize{le16(h + 18), le16(h + 20)};
    } else {
      // Held in 64 bits so that negating the lowest value works: -2147483648 becomes 2147483648,
      // then is clamped to 2147483647.
      const int64_t w = le32(h + 18), ht = le32(h + 22);  // a negative height is a top-down picture
      size = ImageSize{static_cast<int>(std::min<int64_t>(w < 0 ? -w : w, INT32_MAX)),
                       static_cast<int>(std::min<int64_t>(ht < 0 ? -ht : ht, INT32_MAX))};
    }
  } else if (got >= 4 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF) {
    size = jpegSize(rw, start);
  }
  // decode() hands the same stream to SDL_image next, which has to find the picture's first byte.
  SDL_RWseek(rw, start, RW_SEEK_SET);
  return size;
}

std::string sizeText(long long w, long long h) {
  return std::to_string(w) + " x " + std::to_string(h);
}

std::string tooLarge(const std::string& name, long long w, long long h) {
  return name + " is " + sizeText(w, h) + " pixels, larger than the " +
         std::to_string(kMaxImageSide) + " a side and " +
         std::to_string(kMaxImagePixels / 1000000) + " megapixels a picture may have";
}

// Takes the stream and closes it.
SDL_Surface* decode(SDL_RWops* rw, const std::string& name, std::string* error) {
  auto fail = [&](std::string why) -> SDL_Surface* {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (!rw) return fail("cannot read " + name + ": " + SDL_GetError());
  // An unknown size is no refusal here: such a picture goes on to the decoder and is measured
  // afterwards.
  if (auto size = headerSize(rw); size && !isImageSizeAllowed(size->width, size->height)) {
    SDL_RWclose(rw);
    return fail(tooLarge(name, size->width, size->height));
  }
  // The 1 makes SDL_image close the stream, on failure too, so only the early refusal above closes
  // it by hand.
  SDL_Surface* s = IMG_Load_RW(rw, 1);
  if (!s) return fail("cannot read " + name + ": " + IMG_GetError());
  if (!isImageSizeAllowed(s->w, s->h)) {
    // Copied out first, because the message needs the size after the surface is freed.
    const int w = s->w, h = s->h;
    SDL_FreeSurface(s);
    return fail(tooLarge(name, w, h));
  }
  return s;
}

}  // namespace

// The sides are tested before the product, which therefore stays small. Both limits count: 8192 x
// 7812 is 63,995,904 pixels and passes, while 8192 x 8192 is 67,108,864 and is refused.
bool isImageSizeAllowed(long long width, long long height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

std::optional<ImageSize> imageFileSize(const std::string& path) {
  SDL_RWops* rw = fileExists(path) ? SDL_RWFromFile(path.c_str(), "rb") : nullptr;
  if (!rw) return std::nullopt;
  auto size = headerSize(rw);
  SDL_RWclose(rw);
  return size;
}

std::optional<ImageSize> imageSizeInBytes(const void* data, size_t size) {
  if (!data || size > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return std::nullopt;
  auto found = headerSize(rw);
  SDL_RWclose(rw);
  return found;
}

SDL_Surface* decodeImageFile(const std::string& path, std::string* error) {
  if (!fileExists(path)) {
    if (error) *error = "file not found: " + path;
    return nullptr;
  }
  return decode(SDL_RWFromFile(path.c_str(), "rb"), path, error);
}

SDL_Surface* decodeImageBytes(const void* data, size_t size, const std::string& name,
                              std::string* error) {
  // SDL takes the length as an int, hence the upper bound. The stream reads the caller's bytes in
  // place, so they must stay valid until this returns.
  if (!data || size == 0 || size > static_cast<size_t>(INT32_MAX)) {
    if (error) *error = name + " holds no picture";
    return nullptr;
  }
  return decode(SDL_RWFromConstMem(data, static_cast<int>(size)), name, error);
}

}  // namespace engine
