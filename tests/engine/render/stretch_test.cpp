// The windowed smooth stretch gives SDL's own scaled pixels, for the whole picture and for any
// part of it (the renderer relies on this for pictures zoomed past the screen).
#include "engine/render/stretch.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace engine {
namespace {

// Owns both pictures of one case. ASSERT macros leave the test with a plain return, so freeing in
// the destructor is what releases the surfaces on a failed case too. SDL_FreeSurface accepts null,
// so a pair that was only half created is fine.
struct Surfaces {
  SDL_Surface* src = nullptr;
  SDL_Surface* dst = nullptr;
  ~Surfaces() {
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
  }
};

TEST(LinearStretchTest, AnyPartOfTheStretchIsThePixelsSdlGivesThere) {
  struct Case {
    const char* what;
    int sw, sh, dw, dh;
    // The part asked for: columns x0.., rows y0.., w × h.
    int x0, y0, w, h;
  };
  // Windows must lie inside the result: in the right and bottom case 200 + 41 = 241 and 190 + 33 =
  // 223, exactly the last column and row.
  const Case cases[] = {
      {"grown a little, whole", 23, 17, 29, 19, 0, 0, 29, 19},
      {"shrunk, whole", 40, 30, 13, 7, 0, 0, 13, 7},
      {"zoomed twentyfold, a middle part", 12, 11, 241, 223, 97, 60, 31, 40},
      {"zoomed, the right and bottom edges", 12, 11, 241, 223, 200, 190, 41, 33},
      {"zoomed, the left and top edges", 12, 11, 241, 223, 0, 0, 17, 9},
      {"two pixels stretched", 2, 2, 50, 3, 5, 0, 45, 3},
      {"one row of the result", 31, 9, 64, 1, 0, 0, 64, 1},
      {"uneven both ways", 1358, 7, 1448, 5, 1400, 1, 48, 4},
  };
  uint32_t seed = 777;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Surfaces s;
    s.src = SDL_CreateRGBSurfaceWithFormat(0, c.sw, c.sh, 32, SDL_PIXELFORMAT_ARGB8888);
    s.dst = SDL_CreateRGBSurfaceWithFormat(0, c.dw, c.dh, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(s.src && s.dst);
    for (int y = 0; y < c.sh; ++y)
      for (int x = 0; x < c.sw; ++x) {
        // Unsigned arithmetic wraps, so every run gives the same noise; the seed carries on from
        // case to case.
        seed = seed * 1664525u + 1013904223u;
        // The pitch counts bytes and a pixel is 4 of them, so y * pitch / 4 is the index of the
        // row's first pixel, padding included.
        static_cast<uint32_t*>(s.src->pixels)[y * s.src->pitch / 4 + x] = seed;
      }
    ASSERT_EQ(SDL_SoftStretchLinear(s.src, nullptr, s.dst, nullptr), 0) << SDL_GetError();
    ASSERT_TRUE(LinearStretch::fits(c.sw, c.sh, c.dw, c.dh));
    // The filler makes a pixel that window() leaves unwritten show up as a mismatch.
    std::vector<uint32_t> part(static_cast<size_t>(c.w) * c.h, 0xdeadbeef);
    LinearStretch(c.sw, c.sh, c.dw, c.dh)
        .window(static_cast<const uint32_t*>(s.src->pixels), s.src->pitch, c.x0, c.y0, c.w, c.h,
                part.data(), c.w * 4);
    // The part is packed without padding and starts at (x0, y0): for the middle part, part[0] is
    // compared with SDL's pixel at 97,60.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        ASSERT_EQ(part[static_cast<size_t>(y) * c.w + x],
                  static_cast<uint32_t*>(s.dst->pixels)[(c.y0 + y) * s.dst->pitch / 4 + c.x0 + x])
            << "at " << c.x0 + x << "," << c.y0 + y;
  }
}

TEST(LinearStretchTest, SizesItCannotStretchAreRefused) {
  EXPECT_FALSE(LinearStretch::fits(1, 5, 10, 10));  // one column: SDL reads before the row
  EXPECT_FALSE(LinearStretch::fits(5, 1, 10, 10));
  EXPECT_FALSE(LinearStretch::fits(5, 5, 0, 10));
  // A side of 20000 is refused while 16384 below is accepted.
  EXPECT_FALSE(LinearStretch::fits(5, 5, 10, 20000));
  EXPECT_TRUE(LinearStretch::fits(2, 2, 16384, 1));
}

}  // namespace
}  // namespace engine
