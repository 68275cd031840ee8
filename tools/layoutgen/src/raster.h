// Turns piece polygons and cut lines into pixels: supersampled coverage for the masks
// (optionally grown a little so placed pieces leave no seam) and anti-aliased strokes
// for the printed outline. Pure computation; writing files is png.h's job.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry.h"

namespace layoutgen {

// Samples per pixel side; every pixel holds kSupersample × kSupersample samples.
inline constexpr int kSupersample = 4;
inline constexpr int kSamplesPerPixel = kSupersample * kSupersample;

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// How many samples of each pixel of `rect` lie inside the shape, 0 to kSamplesPerPixel.
struct Coverage {
  PixelRect rect;
  std::vector<std::uint8_t> samples;  // row by row, rect.w × rect.h
  int at(int px, int py) const { return samples[static_cast<std::size_t>(py) * rect.w + px]; }
};

// Sample coverage of the polygon (in pixel coordinates) over `rect`. A sample belongs to
// the polygon by the even-odd rule with half-open spans, and shared edges are crossed at
// bit-identical positions, so two neighbours never both claim, nor both miss, a sample.
// `grow` widens the shape by that many pixels in every direction.
Coverage rasterize(const std::vector<Vec2>& polygon, PixelRect rect, double grow = 0);

// The smallest whole-pixel rectangle holding the polygon grown by `grow`, kept within
// the `limit` (the frame): pieces never reach outside the picture.
PixelRect boundingRect(const std::vector<Vec2>& polygon, double grow, PixelRect limit);

// 0..255 mask value of a pixel from its sample count.
inline std::uint8_t maskValue(int samples) {
  return static_cast<std::uint8_t>((samples * 255 + kSamplesPerPixel / 2) / kSamplesPerPixel);
}

// An alpha canvas for lines, width × height pixels, values 0..1.
struct StrokeCanvas {
  int width = 0, height = 0;
  std::vector<float> alpha;
  StrokeCanvas(int w, int h) : width(w), height(h), alpha(static_cast<std::size_t>(w) * h, 0.f) {}
  float at(int x, int y) const { return alpha[static_cast<std::size_t>(y) * width + x]; }
};

// Draws the polyline (pixel coordinates) as an anti-aliased line `width` pixels wide.
void strokePolyline(StrokeCanvas& canvas, const std::vector<Vec2>& points, double width);

// The points scaled by `s` (for the double-resolution outline and the preview).
std::vector<Vec2> scaled(const std::vector<Vec2>& points, double s);

}  // namespace layoutgen
