// Pictures of random pixels from a seed that runs on between calls: every pixel differs from
// its neighbours, so a copy sampled one pixel off or blended another way shows.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/texture.h"

class NoisePictures {
 public:
  explicit NoisePictures(uint32_t seed) : seed_(seed) {}
  // A w × h picture; `opaque` sets every alpha to 255.
  std::shared_ptr<engine::Texture> operator()(int w, int h, bool opaque) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (uint32_t& p : px) {
      seed_ = seed_ * 1664525u + 1013904223u;
      p = opaque ? (seed_ | 0xff000000u) : seed_;
    }
    return engine::Texture::fromArgb(w, h, px.data(), w);
  }

 private:
  uint32_t seed_;
};
