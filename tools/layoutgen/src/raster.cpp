// Supersampled polygon coverage with an exact sample-ownership rule, a disc-shaped grow
// on the sample grid, and distance-based anti-aliased strokes.
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace layoutgen {
namespace {

// Centre of sample i along an axis that starts at pixel `origin`. With four samples per
// pixel this is an exact binary fraction, the same for every piece that asks.
double sampleCentre(int origin, int i) { return origin + (i + 0.5) / kSupersample; }

// Marks the inside samples of one sample row.
void fillRow(const std::vector<Vec2>& poly, double ys, int originX, int samplesWide,
             std::uint8_t* row, std::vector<double>& xs) {
  xs.clear();
  std::size_t n = poly.size();
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 p = poly[i], q = poly[(i + 1) % n];
    if (p.y == q.y) continue;
    // Always interpolate from the lower end, so the piece on the other side of a shared
    // edge (which walks it backwards) gets the very same crossing.
    const Vec2& lo = p.y < q.y ? p : q;
    const Vec2& hi = p.y < q.y ? q : p;
    if (ys < lo.y || ys >= hi.y) continue;  // half-open: each row crosses a vertex once
    xs.push_back(lo.x + (ys - lo.y) * (hi.x - lo.x) / (hi.y - lo.y));
  }
  std::sort(xs.begin(), xs.end());
  for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
    double xa = xs[k], xb = xs[k + 1];
    // Inside when xa <= sample centre < xb.
    int i = std::max(0, static_cast<int>(std::floor((xa - originX) * kSupersample - 0.5)));
    while (i < samplesWide && sampleCentre(originX, i) < xa) ++i;
    for (; i < samplesWide && sampleCentre(originX, i) < xb; ++i) row[i] = 1;
  }
}

// Grows the set samples by a disc of `radius` samples.
std::vector<std::uint8_t> dilate(const std::vector<std::uint8_t>& in, int sw, int sh, int radius) {
  // Per row, the distance to the nearest set sample (capped), then a disc test per row offset.
  const int far = radius + 1;
  std::vector<std::uint8_t> dist(in.size());
  for (int y = 0; y < sh; ++y) {
    const std::uint8_t* src = &in[static_cast<std::size_t>(y) * sw];
    std::uint8_t* d = &dist[static_cast<std::size_t>(y) * sw];
    int run = far;
    for (int x = 0; x < sw; ++x) {
      run = src[x] ? 0 : std::min(far, run + 1);
      d[x] = static_cast<std::uint8_t>(run);
    }
    run = far;
    for (int x = sw - 1; x >= 0; --x) {
      run = src[x] ? 0 : std::min(far, run + 1);
      d[x] = static_cast<std::uint8_t>(std::min<int>(d[x], run));
    }
  }
  std::vector<int> reach(2 * radius + 1);
  for (int dy = -radius; dy <= radius; ++dy)
    reach[dy + radius] =
        static_cast<int>(std::floor(std::sqrt(double(radius * radius - dy * dy)) + 1e-9));
  std::vector<std::uint8_t> out(in.size(), 0);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      for (int dy = -radius; dy <= radius; ++dy) {
        int yy = y + dy;
        if (yy < 0 || yy >= sh) continue;
        if (dist[static_cast<std::size_t>(yy) * sw + x] <= reach[dy + radius]) {
          out[static_cast<std::size_t>(y) * sw + x] = 1;
          break;
        }
      }
    }
  return out;
}

}  // namespace

Coverage rasterize(const std::vector<Vec2>& polygon, PixelRect rect, double grow) {
  const int sw = rect.w * kSupersample, sh = rect.h * kSupersample;
  std::vector<std::uint8_t> grid(static_cast<std::size_t>(sw) * sh, 0);
  std::vector<double> xs;
  for (int j = 0; j < sh; ++j)
    fillRow(polygon, sampleCentre(rect.y, j), rect.x, sw, &grid[static_cast<std::size_t>(j) * sw],
            xs);
  int radius = static_cast<int>(std::lround(grow * kSupersample));
  if (radius > 0) grid = dilate(grid, sw, sh, radius);

  Coverage cov;
  cov.rect = rect;
  cov.samples.assign(static_cast<std::size_t>(rect.w) * rect.h, 0);
  for (int py = 0; py < rect.h; ++py)
    for (int px = 0; px < rect.w; ++px) {
      int count = 0;
      for (int sy = 0; sy < kSupersample; ++sy) {
        const std::uint8_t* row =
            &grid[static_cast<std::size_t>(py * kSupersample + sy) * sw + px * kSupersample];
        for (int sx = 0; sx < kSupersample; ++sx) count += row[sx];
      }
      cov.samples[static_cast<std::size_t>(py) * rect.w + px] = static_cast<std::uint8_t>(count);
    }
  return cov;
}

PixelRect boundingRect(const std::vector<Vec2>& polygon, double grow, PixelRect limit) {
  double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Vec2& p : polygon) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  int left = std::max(limit.x, static_cast<int>(std::floor(x0 - grow)));
  int top = std::max(limit.y, static_cast<int>(std::floor(y0 - grow)));
  int right = std::min(limit.x + limit.w, static_cast<int>(std::ceil(x1 + grow)));
  int bottom = std::min(limit.y + limit.h, static_cast<int>(std::ceil(y1 + grow)));
  return {left, top, right - left, bottom - top};
}

void strokePolyline(StrokeCanvas& canvas, const std::vector<Vec2>& points, double width) {
  const double half = width / 2;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    Vec2 a = points[i], b = points[i + 1];
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - half - 1)));
    int x1 = std::min(canvas.width - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + half + 1)));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - half - 1)));
    int y1 =
        std::min(canvas.height - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + half + 1)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        double px = x + 0.5 - a.x, py = y + 0.5 - a.y;
        double t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
        double d = std::hypot(px - t * dx, py - t * dy);
        // A pixel-wide ramp at the line's sides: the coverage of a pixel by the line.
        float a8 = static_cast<float>(std::clamp(half + 0.5 - d, 0.0, 1.0));
        float& dst = canvas.alpha[static_cast<std::size_t>(y) * canvas.width + x];
        dst = std::max(dst, a8);
      }
  }
}

std::vector<Vec2> scaled(const std::vector<Vec2>& points, double s) {
  std::vector<Vec2> out;
  out.reserve(points.size());
  for (const Vec2& p : points) out.push_back({p.x * s, p.y * s});
  return out;
}

}  // namespace layoutgen
