// A rectangle of whole device pixels: clips, read-backs and dirty regions.
#pragma once

namespace engine {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

}  // namespace engine
