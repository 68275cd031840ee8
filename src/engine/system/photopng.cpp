// libpng reports errors by jumping out of the library, so every call that may jump sits in a
// small helper that holds nothing needing destruction; pictures and buffers live in callers.
#include "engine/system/photopng.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/render/imagefile.h"
#include "engine/system/photoexif.h"

namespace engine {
namespace {

// Interlaced pictures arrive in seven passes over the whole picture, so they are held whole;
// past this many pixels they are refused.
constexpr long long kMaxInterlacedPixels = 16LL * 1000 * 1000;
// Text, colour profiles and EXIF: no real photo needs more in one chunk.
constexpr png_alloc_size_t kMaxChunkBytes = 8u * 1024 * 1024;

struct PngErrors {
  std::jmp_buf jump;
  char message[256];
};

[[noreturn]] void jumpOut(png_structp png, png_const_charp message) {
  auto* e = static_cast<PngErrors*>(png_get_error_ptr(png));
  std::snprintf(e->message, sizeof e->message, "%s", message ? message : "unknown error");
  std::longjmp(e->jump, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

struct MemoryReader {
  const uint8_t* data;
  size_t size, pos;
};

void readFromMemory(png_structp png, png_bytep out, size_t n) {
  auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (n > r->size - r->pos) png_error(png, "the file ends early");
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
}

struct Reader {
  PngErrors e{};
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Reader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

bool readInfo(Reader* r) {
  if (setjmp(r->e.jump)) return false;
  png_set_user_limits(r->png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(r->png, kMaxChunkBytes);
  png_read_info(r->png, r->info);
  return true;
}

// Everything to 8-bit RGBA. Gives the number of interlace passes.
bool setTransforms(Reader* r, int* passes) {
  if (setjmp(r->e.jump)) return false;
  const int type = png_get_color_type(r->png, r->info);
  png_set_expand(r->png);
  png_set_strip_16(r->png);
  png_set_gray_to_rgb(r->png);
  if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(r->png, r->info, PNG_INFO_tRNS))
    png_set_filler(r->png, 0xFF, PNG_FILLER_AFTER);
  *passes = png_set_interlace_handling(r->png);
  png_read_update_info(r->png, r->info);
  return true;
}

bool readRow(Reader* r, png_bytep row) {
  if (setjmp(r->e.jump)) return false;
  png_read_row(r->png, row, nullptr);
  return true;
}

// What the chunk headers tell before libpng reads the file: libpng makes room for an eXIf
// chunk's whole claimed length before reading it, so a few bytes claiming a gigabyte would
// cost one. The walk reads only headers, and the eXIf data itself, which libpng then skips.
struct ChunkScan {
  std::string problem;  // empty when the file may be decoded
  int orientation = 1;
};

ChunkScan scanChunks(FILE* file, const MemoryReader* memory) {
  ChunkScan scan;
  size_t pos = 8;  // after the signature
  auto read = [&](uint8_t* out, size_t n) {
    if (file)
      return std::fseek(file, static_cast<long>(pos), SEEK_SET) == 0 &&
             std::fread(out, 1, n, file) == n;
    if (pos > memory->size || n > memory->size - pos) return false;
    std::memcpy(out, memory->data + pos, n);
    return true;
  };
  for (int chunks = 0; chunks < 1000000; ++chunks) {
    uint8_t header[8];
    if (!read(header, 8)) break;  // libpng reports a cut file itself
    const uint32_t length = png_get_uint_32(header);
    pos += 8;
    if (length > PNG_UINT_31_MAX) break;
    if (std::memcmp(header + 4, "IDAT", 4) != 0 && length > kMaxChunkBytes) {
      scan.problem = "holds a chunk claiming " + std::to_string(length) + " bytes";
      break;
    }
    if (std::memcmp(header + 4, "eXIf", 4) == 0 && scan.orientation == 1) {
      std::vector<uint8_t> exif(length);
      if (length > 0 && read(exif.data(), length)) {
        const bool framed = length >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0;
        scan.orientation = exifOrientation(exif.data(), length, framed);
      }
    }
    if (std::memcmp(header + 4, "IEND", 4) == 0) break;
    pos += static_cast<size_t>(length) + 4;  // the data and its check sum
  }
  if (file) std::fseek(file, 0, SEEK_SET);
  return scan;
}

// Over white, so a transparent background shows as paper rather than as black.
void flatten(const uint8_t* rgba, uint8_t* rgb, int pixels) {
  for (int i = 0; i < pixels; ++i, rgba += 4, rgb += 3) {
    const int a = rgba[3];
    for (int ch = 0; ch < 3; ++ch)
      rgb[ch] = static_cast<uint8_t>((rgba[ch] * a + 255 * (255 - a) + 127) / 255);
  }
}

std::optional<DecodedPhoto> decode(FILE* file, MemoryReader* memory, const std::string& name,
                                   int maxSide, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<DecodedPhoto> {
    if (error) *error = why;
    return std::nullopt;
  };
  Reader r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.e, jumpOut, ignoreWarning);
  if (!r.png) return fail("cannot start the PNG decoder");
  r.info = png_create_info_struct(r.png);
  if (!r.info) return fail("cannot start the PNG decoder");
  const ChunkScan scan = scanChunks(file, memory);
  if (!scan.problem.empty()) return fail(name + " is a damaged PNG picture: it " + scan.problem);
  if (file)
    png_init_io(r.png, file);
  else
    png_set_read_fn(r.png, memory, readFromMemory);
  static const png_byte kExif[5] = {'e', 'X', 'I', 'f', 0};
  png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, kExif, 1);
  if (!readInfo(&r)) return fail(name + " is not a readable PNG picture (" + r.e.message + ")");
  const int w = static_cast<int>(png_get_image_width(r.png, r.info));
  const int h = static_cast<int>(png_get_image_height(r.png, r.info));
  if (!isImageSizeAllowed(w, h))
    return fail(name + " is " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, too large a picture");
  int passes = 1;
  if (!setTransforms(&r, &passes)) return fail(name + " is damaged (" + r.e.message + ")");
  if (png_get_rowbytes(r.png, r.info) != static_cast<size_t>(w) * 4)
    return fail(name + " has a pixel format that cannot be read");
  if (passes > 1 && static_cast<long long>(w) * h > kMaxInterlacedPixels)
    return fail(name + " is an interlaced PNG of " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, too large to read");

  const PixelSize want = fitWithin(w, h, maxSide);
  RowShrinker shrink(w, h, want.width, want.height);
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * 3);
  if (passes > 1) {
    std::vector<uint8_t> whole(static_cast<size_t>(w) * h * 4);
    for (int pass = 0; pass < passes; ++pass)
      for (int y = 0; y < h; ++y)
        if (!readRow(&r, whole.data() + static_cast<size_t>(y) * w * 4))
          return fail(name + " is damaged (" + r.e.message + ")");
    for (int y = 0; y < h; ++y) {
      flatten(whole.data() + static_cast<size_t>(y) * w * 4, rgb.data(), w);
      shrink.addRow(rgb.data());
    }
  } else {
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
      if (!readRow(&r, row.data())) return fail(name + " is damaged (" + r.e.message + ")");
      flatten(row.data(), rgb.data(), w);
      shrink.addRow(rgb.data());
    }
  }
  DecodedPhoto out;
  out.orientation = scan.orientation;
  out.image = shrink.take();
  return out;
}

}  // namespace

std::optional<DecodedPhoto> decodePngFile(const std::string& path, int maxSide,
                                          std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  auto result = decode(file, nullptr, path, maxSide, error);
  std::fclose(file);
  return result;
}

std::optional<DecodedPhoto> decodePngBytes(const uint8_t* data, size_t size,
                                           const std::string& name, int maxSide,
                                           std::string* error) {
  if (!data || size == 0) {
    if (error) *error = name + " is empty";
    return std::nullopt;
  }
  MemoryReader memory{data, size, 0};
  return decode(nullptr, &memory, name, maxSide, error);
}

}  // namespace engine
