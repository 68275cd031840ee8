// PNG encoding: signature, IHDR, one IDAT, IEND. Each row gets the filter that makes it
// smallest by the usual sum-of-magnitudes guess, which keeps the masks tiny.
#include "png.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace layoutgen {
namespace {

// Filters each pixel row, deflates all rows as one zlib stream and wraps the result in PNG chunks;
// a separate writer puts finished bytes on disk. encodePng tries five filters per row, with paeth
// as the last predictor, and joins the winners before compressing. chunk then frames each part
// with put32, which writes the most significant byte first, as PNG demands. The two public
// functions share no state.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// The length counts only the data, while the checksum covers type and data, so start is taken
// after the length is written.
void chunk(std::vector<std::uint8_t>& out, const char type[4],
           const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, &out[start], static_cast<uInt>(out.size() - start));
  put32(out, static_cast<std::uint32_t>(crc));
}

// Picks whichever of left, above and upper left lies nearest to a + b − c. Ties must go in the
// order a, b, c, because decoders do the same. For 10, 20, 10 the estimate is 20, so b wins.
std::uint8_t paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

}  // namespace

std::vector<std::uint8_t> encodePng(int width, int height, PngKind kind,
                                    const std::vector<std::uint8_t>& pixels) {
  const int bpp = static_cast<int>(kind);
  const std::size_t stride = static_cast<std::size_t>(width) * bpp;
  std::vector<std::uint8_t> raw;
  raw.reserve((stride + 1) * height);
  // The first row has no row above it; PNG filters treat that row as zeros.
  std::vector<std::uint8_t> zero(stride, 0);
  std::array<std::vector<std::uint8_t>, 5> trial;
  for (auto& t : trial) t.resize(stride);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* cur = &pixels[y * stride];
    const std::uint8_t* up = y > 0 ? &pixels[(y - 1) * stride] : zero.data();
    for (std::size_t i = 0; i < stride; ++i) {
      // Left means the same channel one pixel back, so bpp bytes, and zero within the first pixel.
      int a = i >= static_cast<std::size_t>(bpp) ? cur[i - bpp] : 0;
      int b = up[i];
      int c = i >= static_cast<std::size_t>(bpp) ? up[i - bpp] : 0;
      trial[0][i] = cur[i];
      trial[1][i] = static_cast<std::uint8_t>(cur[i] - a);
      trial[2][i] = static_cast<std::uint8_t>(cur[i] - b);
      trial[3][i] = static_cast<std::uint8_t>(cur[i] - ((a + b) >> 1));
      trial[4][i] = static_cast<std::uint8_t>(cur[i] - paeth(a, b, c));
    }
    int best = 0;
    long bestCost = -1;
    for (int f = 0; f < 5; ++f) {
      long cost = 0;
      // Counts the byte as a signed difference: 255 stands for −1 and costs 1, not 255.
      for (std::uint8_t v : trial[f]) cost += v < 128 ? v : 256 - v;
      if (bestCost < 0 || cost < bestCost) {
        bestCost = cost;
        best = f;
      }
    }
    raw.push_back(static_cast<std::uint8_t>(best));
    raw.insert(raw.end(), trial[best].begin(), trial[best].end());
  }

  // Goes in as the room available and comes back as the bytes used, hence the resize after
  // compressing.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return {};  // out of memory: the caller reports it
  packed.resize(packedSize);

  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  put32(ihdr, static_cast<std::uint32_t>(width));
  put32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.push_back(8);                              // bit depth
  ihdr.push_back(kind == PngKind::Grey ? 0 : 6);  // colour type
  ihdr.push_back(0);                              // deflate
  ihdr.push_back(0);                              // adaptive filtering
  ihdr.push_back(0);                              // no interlace
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         std::string& error) {
  std::string temp = path + ".part";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) {
      error = "cannot open " + temp + " for writing";
      return false;
    }
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    // Pushes the buffered bytes out now, so a full disk shows up here, while the old target is
    // still untouched.
    f.flush();
    if (!f) {
      error = "cannot write " + temp;
      std::remove(temp.c_str());
      return false;
    }
  }
  std::error_code ec;
  // The inner block has closed the stream by now, so a complete file takes over the target's name.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    error = "cannot replace " + path + ": " + ec.message();
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace layoutgen
