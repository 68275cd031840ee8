// libjpeg reports errors by jumping out of the library. Every call that may jump sits in a
// small helper that holds nothing that needs destroying, so the jump never skips a C++
// object; the pictures and buffers live in the callers.
#include "engine/system/photojpeg.h"

#include <cstdio>
// clang-format off: jpeglib.h needs stdio first
#include <jerror.h>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/render/imagefile.h"
#include "engine/system/photoexif.h"

namespace engine {
namespace {

// Progressive photos keep all their coefficients while decoding; past this they are refused.
constexpr long kMaxDecoderMemory = 160L * 1024 * 1024;

// jumpOut and noteWarning cast libjpeg's error pointer back to this struct, which works only while
// mgr stays at offset zero. The message is filled before a jump, so callers can quote it after a
// helper returns false.
struct JpegErrors {
  jpeg_error_mgr mgr;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool cutShort;
};

// Replaces libjpeg's default handler, which would end the process. It must not return, and it
// lands in the setjmp of the helper now running, so each helper sets its own before calling the
// library.
[[noreturn]] void jumpOut(j_common_ptr c) {
  auto* e = reinterpret_cast<JpegErrors*>(c->err);
  c->err->format_message(c, e->message);
  std::longjmp(e->jump, 1);
}

void noteWarning(j_common_ptr c, int level) {
  if (level >= 0) return;  // trace messages
  auto* e = reinterpret_cast<JpegErrors*>(c->err);
  // Running out of input is only a warning to libjpeg, which carries on with made-up data; the
  // flag lets decode stop and refuse the photo.
  if (c->err->msg_code == JWRN_JPEG_EOF) e->cutShort = true;
  c->err->num_warnings++;
}

// The order matters: jpeg_std_error fills in every default handler, and the two overrides must
// come after it.
void setUpErrors(JpegErrors& e) {
  std::memset(&e, 0, sizeof e);
  jpeg_std_error(&e.mgr);
  e.mgr.error_exit = jumpOut;
  e.mgr.emit_message = noteWarning;
}

bool createDecoder(jpeg_decompress_struct* c, JpegErrors* e) {
  if (setjmp(e->jump)) return false;
  jpeg_create_decompress(c);
  return true;
}

bool readHeader(jpeg_decompress_struct* c, JpegErrors* e, FILE* file, const uint8_t* data,
                size_t size) {
  if (setjmp(e->jump)) return false;
  if (file)
    jpeg_stdio_src(c, file);
  else
    jpeg_mem_src(c, data, static_cast<unsigned long>(size));
  // Markers are dropped unless asked for before the header is read. The limit of 0xFFFF keeps an
  // APP1 segment whole, since its length field has 16 bits.
  jpeg_save_markers(c, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(c, TRUE);
  return true;
}

bool calcOutput(jpeg_decompress_struct* c, JpegErrors* e) {
  if (setjmp(e->jump)) return false;
  jpeg_calc_output_dimensions(c);
  return true;
}

bool startDecoding(jpeg_decompress_struct* c, JpegErrors* e) {
  if (setjmp(e->jump)) return false;
  // The memory manager exists only once the decoder is created, and the limit must be set before
  // jpeg_start_decompress makes its large allocations.
  c->mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_start_decompress(c);
  return true;
}

bool readRow(jpeg_decompress_struct* c, JpegErrors* e, JSAMPROW row, JDIMENSION* got) {
  if (setjmp(e->jump)) return false;
  *got = jpeg_read_scanlines(c, &row, 1);
  return true;
}

bool finishDecoding(jpeg_decompress_struct* c, JpegErrors* e) {
  if (setjmp(e->jump)) return false;
  jpeg_finish_decompress(c);
  return true;
}

// Photoshop and most cameras store CMYK inverted (255 = no ink) and say so with an Adobe
// marker; without one the plain convention holds.
void cmykToRgb(const uint8_t* cmyk, uint8_t* rgb, int pixels, bool inverted) {
  for (int i = 0; i < pixels; ++i, cmyk += 4, rgb += 3) {
    // Both conventions are brought to 255 = no ink, then colour and black are multiplied. Inverted
    // values 128 and 200 give (25600 + 127) / 255 = 100; adding 127 rounds to nearest.
    const int k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int ch = 0; ch < 3; ++ch) {
      const int ink = inverted ? cmyk[ch] : 255 - cmyk[ch];
      rgb[ch] = static_cast<uint8_t>((ink * k + 127) / 255);
    }
  }
}

// Frees the library's memory on every return from decode. c.err points into e, so an object in use
// must not be copied or moved.
struct Decoder {
  jpeg_decompress_struct c{};
  JpegErrors e{};
  bool created = false;
  ~Decoder() {
    if (created) jpeg_destroy_decompress(&c);
  }
};

// Reads from file when it is set, otherwise from data; the caller keeps ownership of both. The
// steps run from header through size check, orientation and scale to rows, and each failure
// returns nothing with a reason.
std::optional<DecodedPhoto> decode(FILE* file, const uint8_t* data, size_t size,
                                   const std::string& name, int maxSide, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<DecodedPhoto> {
    if (error) *error = why;
    return std::nullopt;
  };
  Decoder d;
  setUpErrors(d.e);
  d.c.err = &d.e.mgr;
  if (!createDecoder(&d.c, &d.e)) return fail("cannot start the JPEG decoder");
  d.created = true;
  if (!readHeader(&d.c, &d.e, file, data, size))
    return fail(name + " is not a readable JPEG picture (" + d.e.message + ")");
  const int w = static_cast<int>(d.c.image_width), h = static_cast<int>(d.c.image_height);
  // Checked while only the header has been read, before memory for the picture is set aside.
  if (!isImageSizeAllowed(w, h))
    return fail(name + " is " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, too large a picture");

  DecodedPhoto out;
  // APP1 also carries other data, such as XMP, so the first segment with the Exif signature is
  // used. Without one the orientation keeps its default.
  for (jpeg_saved_marker_ptr m = d.c.marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 &&
        std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      out.orientation = exifOrientation(m->data, m->data_length);
      break;
    }

  // libjpeg turns YCCK into CMYK but does not turn CMYK into RGB, so these photos arrive with four
  // components and cmykToRgb does the rest.
  const bool cmyk = d.c.jpeg_color_space == JCS_CMYK || d.c.jpeg_color_space == JCS_YCCK;
  d.c.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  const PixelSize want = fitWithin(w, h, maxSide);
  if (want.width < w || want.height < h) {
    // The smallest of libjpeg's eighths that still gives at least the wanted size.
    d.c.scale_denom = 8;
    // For a 6000 x 4000 photo wanted at 2048 x 1365, m = 1 gives 750 x 500, m = 2 gives 1500 x
    // 1000, and m = 3 gives 2250 x 1500 and stops. RowShrinker does the remaining reduction.
    for (unsigned m = 1; m <= 8; ++m) {
      d.c.scale_num = m;
      if (!calcOutput(&d.c, &d.e)) return fail(name + " is damaged (" + d.e.message + ")");
      if (static_cast<int>(d.c.output_width) >= want.width &&
          static_cast<int>(d.c.output_height) >= want.height)
        break;
    }
  }
  if (!startDecoding(&d.c, &d.e)) return fail(name + " is damaged (" + d.e.message + ")");
  const int ow = static_cast<int>(d.c.output_width), oh = static_cast<int>(d.c.output_height);
  const int comps = d.c.output_components;
  if (ow <= 0 || oh <= 0 || (comps != 3 && comps != 4)) return fail(name + " has no pixels");

  // Capping the target at the decoded size means the shrinker is not asked to enlarge.
  RowShrinker shrink(ow, oh, std::min(want.width, ow), std::min(want.height, oh));
  std::vector<uint8_t> row(static_cast<size_t>(ow) * comps), rgb(static_cast<size_t>(ow) * 3);
  while (d.c.output_scanline < d.c.output_height && !d.e.cutShort) {
    JDIMENSION got = 0;
    if (!readRow(&d.c, &d.e, row.data(), &got))
      return fail(name + " is damaged (" + d.e.message + ")");
    // Without a new row output_scanline would stand still and the loop would not end.
    if (got == 0) return fail(name + " is damaged: no more rows");
    if (comps == 4) cmykToRgb(row.data(), rgb.data(), ow, d.c.saw_Adobe_marker);
    shrink.addRow(comps == 4 ? rgb.data() : row.data());
  }
  // Past its end libjpeg fills the picture with grey; a cut photo is refused instead.
  if (d.e.cutShort) return fail(name + " is cut short: the file ends before the picture does");
  // Trouble after the last row (a damaged end marker) costs nothing of the picture.
  finishDecoding(&d.c, &d.e);
  out.image = shrink.take();
  return out;
}

// jpeg_mem_dest allocates the buffer with malloc, hence std::free rather than delete.
struct Encoder {
  jpeg_compress_struct c{};
  JpegErrors e{};
  bool created = false;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  ~Encoder() {
    if (created) jpeg_destroy_compress(&c);
    std::free(buffer);
  }
};

bool createEncoder(jpeg_compress_struct* c, JpegErrors* e) {
  if (setjmp(e->jump)) return false;
  jpeg_create_compress(c);
  return true;
}

bool compress(Encoder* enc, const RgbImage* image, int quality) {
  jpeg_compress_struct* c = &enc->c;
  if (setjmp(enc->e.jump)) return false;
  jpeg_mem_dest(c, &enc->buffer, &enc->size);
  c->image_width = static_cast<JDIMENSION>(image->width);
  c->image_height = static_cast<JDIMENSION>(image->height);
  // Both input fields must be set before jpeg_set_defaults, which chooses the file's colour space
  // from them; the quality comes after, because the defaults set their own.
  c->input_components = 3;
  c->in_color_space = JCS_RGB;
  jpeg_set_defaults(c);
  jpeg_set_quality(c, quality, TRUE);
  jpeg_start_compress(c, TRUE);
  while (c->next_scanline < c->image_height) {
    // The library's row type is not const, but the encoder only reads the pixels.
    JSAMPROW row = const_cast<JSAMPROW>(image->row(static_cast<int>(c->next_scanline)));
    jpeg_write_scanlines(c, &row, 1);
  }
  // Flushes the last bytes and stores the final buffer and size in enc; neither is meant to be
  // read earlier.
  jpeg_finish_compress(c);
  return true;
}

}  // namespace

std::optional<DecodedPhoto> decodeJpegFile(const std::string& path, int maxSide,
                                           std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    if (error) *error = "cannot open " + path;
    return std::nullopt;
  }
  auto result = decode(file, nullptr, 0, path, maxSide, error);
  // decode has destroyed its decoder by now, so nothing still reads from the file, whether it
  // succeeded or not.
  std::fclose(file);
  return result;
}

std::optional<DecodedPhoto> decodeJpegBytes(const uint8_t* data, size_t size,
                                            const std::string& name, int maxSide,
                                            std::string* error) {
  if (!data || size == 0) {
    if (error) *error = name + " is empty";
    return std::nullopt;
  }
  return decode(nullptr, data, size, name, maxSide, error);
}

std::optional<std::string> encodeJpeg(const RgbImage& image, int quality, std::string* error) {
  if (image.empty()) {
    if (error) *error = "no picture to save";
    return std::nullopt;
  }
  Encoder enc;
  setUpErrors(enc.e);
  enc.c.err = &enc.e.mgr;
  if (!createEncoder(&enc.c, &enc.e)) {
    if (error) *error = "cannot start the JPEG encoder";
    return std::nullopt;
  }
  enc.created = true;
  // Out-of-range qualities are pulled in: 0 becomes 1 and 250 becomes 100.
  if (!compress(&enc, &image, std::clamp(quality, 1, 100))) {
    if (error) *error = std::string("cannot encode the picture (") + enc.e.message + ")";
    return std::nullopt;
  }
  // The string copies the bytes before enc is destroyed and frees them.
  return std::string(reinterpret_cast<const char*>(enc.buffer), enc.size);
}

}  // namespace engine
