// Contact sheet of the five layouts, for people to see the cut at a glance: each level's
// pieces tinted in soft alternating colours under their printed outline, with one dot
// per level underneath. Usage: layoutgen-preview [--seed N] [--out FILE]
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "generate.h"
#include "geometry.h"
#include "layout.h"
#include "png.h"
#include "raster.h"

namespace {

using namespace layoutgen;

// Frame units to sheet pixels: the 679 × 960 frame becomes a tile of 204 × 288, since 203.7 rounds
// up. The gap and the dot row are already in sheet pixels and are not scaled.
constexpr double kScale = 0.3;
constexpr int kGap = 20;
constexpr int kDotRow = 36;

struct Rgb {
  double r, g, b;
};

// Mixes `c` over one pixel with weight `a`: 250 under 170 at 0.5 gives 210. Callers keep x and y
// inside the sheet and `a` within 0 to 1, so the index and the rounded bytes stay in range.
void blend(std::vector<std::uint8_t>& rgb, int width, int x, int y, Rgb c, double a) {
  std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  p[0] = static_cast<std::uint8_t>(std::lround(p[0] * (1 - a) + c.r * a));
  p[1] = static_cast<std::uint8_t>(std::lround(p[1] * (1 - a) + c.g * a));
  p[2] = static_cast<std::uint8_t>(std::lround(p[2] * (1 - a) + c.b * a));
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = kDefaultSeed;
  std::string out = "docs/layouts.png";
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // A flag that comes last, with no value after it, fails this test and ends at the usage
    // message.
    if ((arg == "--seed" || arg == "--out") && i + 1 < argc) {
      std::string_view v = argv[++i];
      if (arg == "--out") {
        out = v;
      } else if (auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seed);
                 ec != std::errc() || end != v.data() + v.size()) {
        // Reached when the value has no leading digits, overflows 64 bits or has characters left
        // over: "12x" parses as 12 but stops before the x.
        std::cerr << "layoutgen-preview: --seed wants a whole number, not \"" << v << "\"\n";
        return 2;
      }
    } else {
      std::cerr << "layoutgen-preview: usage: layoutgen-preview [--seed N] [--out FILE]\n";
      return 2;
    }
  }

  const int tileW = static_cast<int>(std::lround(kFrameWidth * kScale));
  const int tileH = static_cast<int>(std::lround(kFrameHeight * kScale));
  const int levels = static_cast<int>(std::size(kLevels));
  // One gap before each tile and one after the last: five levels give 5 × 204 + 6 × 20 = 1140
  // pixels.
  const int width = levels * tileW + (levels + 1) * kGap;
  const int height = tileH + 2 * kGap + kDotRow;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = 250;
    rgb[i + 1] = 246;
    rgb[i + 2] = 236;
  }
  const Rgb tints[4] = {{170, 222, 196}, {252, 226, 150}, {206, 186, 232}, {250, 196, 170}};
  const Rgb ink{74, 52, 84};

  for (int l = 0; l < levels; ++l) {
    // Built from the same arguments as in generateAll, so an equal seed shows the very cut that
    // gets written there.
    Puzzle puzzle(kLevels[l].columns, kLevels[l].rows, seed);
    const int ox = kGap + l * (tileW + kGap), oy = kGap;
    const PixelRect tile{0, 0, tileW, tileH};
    for (int r = 0; r < puzzle.rows(); ++r)
      for (int c = 0; c < puzzle.columns(); ++c) {
        // Coverage is worked out in tile pixels; `ox` and `oy` are added only when blending.
        std::vector<Vec2> poly = scaled(puzzle.piecePolygon(c, r), kScale);
        Coverage cov = rasterize(poly, boundingRect(poly, 1, tile));
        // The parities of column and row pick the tint, so piece (1, 0) takes 1 and (0, 1) takes
        // 2. Pieces that touch, even at a corner, never share one.
        Rgb tint = tints[(c % 2) + 2 * (r % 2)];
        for (int y = 0; y < cov.rect.h; ++y)
          for (int x = 0; x < cov.rect.w; ++x)
            if (int s = cov.at(x, y))
              blend(rgb, width, ox + cov.rect.x + x, oy + cov.rect.y + y, tint,
                    double(s) / kSamplesPerPixel);
      }
    // The lines are blended after all the tints so they lie on top. The border is stroked at
    // double width because half of it falls outside the canvas.
    StrokeCanvas lines(tileW, tileH);
    for (const Edge* e : puzzle.allEdges())
      strokePolyline(lines, scaled(e->points, kScale), e->border ? 2.4 : 1.2);
    for (int y = 0; y < tileH; ++y)
      for (int x = 0; x < tileW; ++x)
        if (float a = lines.at(x, y); a > 0) blend(rgb, width, ox + x, oy + y, ink, a * 0.9);
    // One dot per level number under the tile.
    const int cy = oy + tileH + kDotRow / 2 + 4;
    for (int d = 0; d <= l; ++d) {
      // Centres the row of l + 1 dots under the tile, 16 pixels apart: l = 1 puts them at -8 and
      // +8 from the middle.
      double cx = ox + tileW / 2.0 + (d - l / 2.0) * 16;
      for (int y = cy - 7; y <= cy + 7; ++y)
        for (int x = static_cast<int>(cx) - 7; x <= static_cast<int>(cx) + 7; ++x) {
          double dist = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
          // Full colour up to 4.5 pixels from the centre, fading to nothing at 5.5, which gives a
          // soft rim well inside the 15-pixel square scanned.
          double a = std::clamp(5.5 - dist, 0.0, 1.0);
          if (a > 0) blend(rgb, width, x, y, {236, 160, 60}, a);
        }
    }
  }

  // Grey and RGBA are what the encoder speaks; write the sheet as opaque RGBA.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (std::size_t i = 0, j = 0; i < rgb.size(); i += 3, j += 4) {
    rgba[j] = rgb[i];
    rgba[j + 1] = rgb[i + 1];
    rgba[j + 2] = rgb[i + 2];
    rgba[j + 3] = 255;
  }
  std::string error;
  // A failed write exits with 1, a bad command line with 2.
  if (!writeFileAtomically(out, encodePng(width, height, PngKind::Rgba, rgba), error)) {
    std::cerr << "layoutgen-preview: " << error << "\n";
    return 1;
  }
  std::cerr << "layoutgen-preview: " << out << " written (" << width << " x " << height << ")\n";
  return 0;
}
