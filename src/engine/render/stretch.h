// Smooth (bilinear) stretching of 32-bit pixels, computed for any window of the stretched
// picture with the very arithmetic of SDL 2's software renderer on x86 (its SSE2 scaler, which
// stretches the whole picture). A picture zoomed far past the screen then costs the pixels that
// show, not a surface of its whole drawn size; the renderer checks once that this machine's SDL
// gives the same pixels before it relies on it.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class LinearStretch {
 public:
  // A `srcW` × `srcH` region stretched to `dstW` × `dstH` (each side 2..16384).
  LinearStretch(int srcW, int srcH, int dstW, int dstH);
  static bool fits(int srcW, int srcH, int dstW, int dstH);

  // Columns [x0, x0 + w) and rows [y0, y0 + h) of the stretched picture into `out`. `src` points
  // at the region's first pixel; pitches are in bytes.
  void window(const uint32_t* src, int srcPitch, int x0, int y0, int w, int h, uint32_t* out,
              int outPitch) const;

 private:
  struct Axis {
    int start = 0, step = 0, leftPad = 0, rightPad = 0;
  };
  static Axis axis(int srcN, int dstN);
  int srcW_, srcH_, dstW_, dstH_;
  Axis x_, y_;
  mutable std::vector<int> colIndex_, colFrac_;
};

}  // namespace engine
