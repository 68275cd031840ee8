// Small pictures made by the tests themselves for the photo loader: four coloured quarters
// (so a turn or a mirror shows), written as baseline, progressive or CMYK JPEGs with a chosen
// EXIF orientation, or as PNGs with transparency; plus EXIF blocks written byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
// clang-format off: jpeglib.h needs stdio first
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/system/photopixels.h"

namespace photofix {

using Rgb = std::array<uint8_t, 3>;
inline constexpr Rgb kRed{220, 30, 30}, kGreen{30, 200, 40}, kBlue{30, 40, 220},
    kYellow{240, 220, 20};

// Top-left red, top-right green, bottom-left blue, bottom-right yellow.
inline engine::RgbImage quarters(int w, int h) {
  engine::RgbImage img = engine::RgbImage::blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb& c = y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kYellow);
      std::copy(c.begin(), c.end(), img.row(y) + x * 3);
    }
  return img;
}

inline Rgb pixel(const engine::RgbImage& img, int x, int y) {
  const uint8_t* p = img.row(y) + x * 3;
  return {p[0], p[1], p[2]};
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance = 40) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > tolerance) return false;
  return true;
}

// The colours at the centres of the four quarters: top-left, top-right, bottom-left, bottom-right.
inline std::array<Rgb, 4> quarterColours(const engine::RgbImage& img) {
  const int x0 = img.width / 4, x1 = img.width * 3 / 4, y0 = img.height / 4,
            y1 = img.height * 3 / 4;
  return {pixel(img, x0, y0), pixel(img, x1, y0), pixel(img, x0, y1), pixel(img, x1, y1)};
}

// How a camera stores an upright picture under EXIF orientation o: o names where the
// stored rows and columns belong when shown (6: the stored top row is the right edge).
inline engine::RgbImage storedAs(const engine::RgbImage& upright, int o) {
  const bool swaps = o >= 5;
  const int ws = swaps ? upright.height : upright.width,
            hs = swaps ? upright.width : upright.height;
  engine::RgbImage s = engine::RgbImage::blank(ws, hs);
  for (int sy = 0; sy < hs; ++sy)
    for (int sx = 0; sx < ws; ++sx) {
      int dx = sx, dy = sy;
      switch (o) {
        case 2:
          dx = ws - 1 - sx;
          break;
        case 3:
          dx = ws - 1 - sx, dy = hs - 1 - sy;
          break;
        case 4:
          dy = hs - 1 - sy;
          break;
        case 5:
          dx = sy, dy = sx;
          break;
        case 6:
          dx = hs - 1 - sy, dy = sx;
          break;
        case 7:
          dx = hs - 1 - sy, dy = ws - 1 - sx;
          break;
        case 8:
          dx = sy, dy = ws - 1 - sx;
          break;
      }
      const uint8_t* p = upright.row(dy) + dx * 3;
      std::copy(p, p + 3, s.row(sy) + sx * 3);
    }
  return s;
}

// A TIFF structure with one tag, Orientation, in either byte order; `framed` puts the
// "Exif\0\0" of a JPEG segment before it.
inline std::string exifBlock(int orientation, bool bigEndian, bool framed = true) {
  std::string b = framed ? std::string("Exif\0\0", 6) : std::string();
  auto u16 = [&](int v) {
    if (bigEndian)
      b += char(v >> 8), b += char(v & 0xFF);
    else
      b += char(v & 0xFF), b += char(v >> 8);
  };
  auto u32 = [&](uint32_t v) {
    if (bigEndian) {
      u16(int(v >> 16));
      u16(int(v & 0xFFFF));
    } else {
      u16(int(v & 0xFFFF));
      u16(int(v >> 16));
    }
  };
  b += bigEndian ? "MM" : "II";
  u16(42);
  u32(8);  // the first directory follows the header
  u16(1);  // one entry
  u16(0x0112);
  u16(3);  // SHORT
  u32(1);
  u16(orientation);
  u16(0);  // the value's padding
  u32(0);  // no next directory
  return b;
}

struct JpegOptions {
  int quality = 92;
  bool progressive = false;
  bool cmyk = false;
  // CMYK the Adobe way (inverted, with Adobe's marker), as Photoshop writes it; false: plain
  // ink amounts and no marker.
  bool adobe = true;
  std::string app1 = {};  // an APP1 segment's bytes (EXIF)
};

inline std::string jpeg(const engine::RgbImage& img, const JpegOptions& o = {}) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = img.width;
  c.image_height = img.height;
  c.input_components = o.cmyk ? 4 : 3;
  c.in_color_space = o.cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, o.quality, TRUE);
  if (o.cmyk && !o.adobe) c.write_Adobe_marker = FALSE;
  if (o.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  if (!o.app1.empty())
    jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(o.app1.data()),
                      static_cast<unsigned>(o.app1.size()));
  std::vector<uint8_t> row(static_cast<size_t>(img.width) * 4);
  while (c.next_scanline < c.image_height) {
    const uint8_t* src = img.row(static_cast<int>(c.next_scanline));
    JSAMPROW r = const_cast<JSAMPROW>(src);
    if (o.cmyk) {
      // No black ink; each colour's ink is what it takes away from the light.
      for (int x = 0; x < img.width; ++x) {
        for (int ch = 0; ch < 3; ++ch) {
          const uint8_t ink = static_cast<uint8_t>(255 - src[x * 3 + ch]);
          row[x * 4 + ch] = o.adobe ? static_cast<uint8_t>(255 - ink) : ink;
        }
        row[x * 4 + 3] = o.adobe ? 255 : 0;
      }
      r = row.data();
    }
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<char*>(buf), size);
  std::free(buf);
  return out;
}

struct PngOptions {
  bool interlaced = false;
  std::vector<uint8_t> alpha = {};  // one a pixel; empty: opaque RGB
  std::string exif = {};            // an eXIf chunk (bare TIFF structure)
};

inline void appendBytes(png_structp png, png_bytep data, size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), n);
}

inline std::string png(const engine::RgbImage& img, const PngOptions& o = {}) {
  std::string out;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(p);
  png_set_write_fn(p, &out, appendBytes, nullptr);
  const bool alpha = !o.alpha.empty();
  png_set_IHDR(p, info, img.width, img.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!o.exif.empty())
    png_set_eXIf_1(p, info, static_cast<png_uint_32>(o.exif.size()),
                   reinterpret_cast<png_bytep>(const_cast<char*>(o.exif.data())));
  std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(img.height));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < img.height; ++y) {
    auto& r = rows[static_cast<size_t>(y)];
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* s = img.row(y) + x * 3;
      r.insert(r.end(), s, s + 3);
      if (alpha) r.push_back(o.alpha[static_cast<size_t>(y) * img.width + x]);
    }
    pointers.push_back(r.data());
  }
  png_set_rows(p, info, pointers.data());
  png_write_png(p, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&p, &info);
  return out;
}

}  // namespace photofix
