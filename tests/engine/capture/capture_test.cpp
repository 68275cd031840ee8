// Captures checked pixel by pixel against the screen at a pixel scale of 2, captures that
// outlive their objects, straight colours on soft edges, bounds widened to whole pixels;
// masks checked pixel by pixel (luminance, the mask's alpha, offset, scale, outside hidden),
// baked into a new image, and bad masks.
#include "engine/render/capture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/display/image.h"
#include "engine/display/mask.h"
#include "engine/display/shapes.h"
#include "engine/render/internal/sdlrender.h"
#include "engine/render/renderer.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
struct Px {
  int r, g, b, a;
  bool operator==(const Px&) const = default;
};

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    textures().setPixelScale(2);
    r = Renderer::createHeadless(400, 400);
    ASSERT_TRUE(r);
    r->setView(2, 0, 0);  // two device pixels per content unit
    r->setClearColor({0, 0, 0, 1});
    root = Group::create();
    dir =
        fs::path(FABULA_TEST_OUT) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
    setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    setLogSink(nullptr);
    textures().setPixelScale(1);
  }
  Px screen(int x, int y) {
    const auto one = r->readPixels({x, y, 1, 1});
    const uint32_t v = one.empty() ? 0 : one[0];
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), int(v >> 24)};
  }
  static Px at(const Pixels& p, int x, int y) {
    const uint8_t* q = p.at(x, y);
    return {q[0], q[1], q[2], q[3]};
  }
  std::shared_ptr<Rectangle> box(float x, float y, float w, float h, Color c) {
    auto b = Rectangle::create(w, h);
    b->setFillColor(c);
    b->setAnchor(0, 0);
    b->setPosition(x, y);
    return b;
  }
  std::unique_ptr<Renderer> r;
  GroupPtr root;
  fs::path dir;
  std::vector<std::string> lines;
};

// An opaque picture of four colours, as pixels of `w` × `h`.
std::vector<uint8_t> quarters(int w, int h) {
  std::vector<uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int q = (x >= w / 2) + 2 * (y >= h / 2);
      const uint8_t c[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
      px.insert(px.end(), {c[q][0], c[q][1], c[q][2], 255});
    }
  return px;
}
}  // namespace

// The capture of a content rectangle is what the screen shows there, device pixel for
// device pixel, and transparent where nothing was drawn.
TEST_F(CaptureTest, CaptureEqualsTheScreenPixelByPixel) {
  root->insert(box(12, 14, 30, 20, {1, 0, 0, 1}));
  root->insert(box(30, 25, 25, 30, {0, 0, 1, 1}));
  auto img = Image::fromTexture(Texture::fromPixels(10, 10, quarters(10, 10).data()), 20, 20);
  img->setAnchor(0, 0);
  img->setPosition(50, 50);
  root->insert(img);
  const Rect rect{10, 10, 75, 72.5f};
  auto shot = captureRect(*r, *root, rect);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->pixelWidth(), 130);
  EXPECT_EQ(shot->pixelHeight(), 125);
  EXPECT_FLOAT_EQ(shot->width(), 65);  // content units: shown at the rectangle's size
  const auto px = readPixels(*shot);
  ASSERT_TRUE(px);
  r->drawTree(*root);
  int covered = 0, bad = 0;
  for (int y = 0; y < px->h; ++y)
    for (int x = 0; x < px->w; ++x) {
      const Px c = at(*px, x, y), s = screen(20 + x, 20 + y);
      if (c.a == 0) {
        bad += !(s == Px{0, 0, 0, 255});  // nothing drawn there: the screen shows the clear colour
      } else {
        ++covered;
        bad += !(c.a == 255 && c.r == s.r && c.g == s.g && c.b == s.b);
      }
    }
  EXPECT_EQ(bad, 0);
  EXPECT_GT(covered, 3000);
  EXPECT_EQ(at(*px, 4, 4).a, 0);
  EXPECT_EQ(at(*px, 10, 10), (Px{255, 0, 0, 255}));  // content (15, 15): the red box
}

// The capture owns its pixels: the objects and their group can go, and it still draws.
TEST_F(CaptureTest, CaptureOutlivesItsScene) {
  ImagePtr copy;
  {
    auto scene = Group::create();
    scene->insert(box(0, 0, 40, 40, {0, 1, 0, 1}));
    scene->insert(box(10, 10, 20, 20, {1, 1, 0, 1}));
    root->insert(scene);
    copy = captureImage(*r, *scene, {0, 0, 40, 40});
    scene->removeSelf();
  }
  ASSERT_TRUE(copy);
  EXPECT_EQ(root->numChildren(), 0u);
  copy->setPosition(100, 100);
  root->insert(copy);
  r->drawTree(*root);
  EXPECT_EQ(screen(205, 205), (Px{0, 255, 0, 255}));
  EXPECT_EQ(screen(240, 240), (Px{255, 255, 0, 255}));
  EXPECT_EQ(screen(279, 279), (Px{0, 255, 0, 255}));
  EXPECT_EQ(screen(281, 281), (Px{0, 0, 0, 255}));
}

// A half-transparent white box captures as white at half alpha, so drawing the capture
// over a grey background looks like drawing the box itself.
TEST_F(CaptureTest, SoftColoursStayStraight) {
  auto half = box(0, 0, 20, 20, {1, 1, 1, 0.5f});
  root->insert(half);
  auto shot = captureBounds(*r, *half);
  ASSERT_TRUE(shot);
  const auto px = readPixels(*shot);
  const Px c = at(*px, 20, 20);
  EXPECT_NEAR(c.r, 255, 2);
  EXPECT_NEAR(c.a, 128, 2);
}

// Bounds at fractions of a device pixel are widened, so nothing is cut and no pixel is
// resampled; an empty rectangle gives nothing after one line.
TEST_F(CaptureTest, BoundsWidenToWholePixelsAndEmptyFails) {
  auto b = box(10.3f, 20.2f, 15.1f, 5.05f, {1, 0, 0, 1});
  root->insert(b);
  Rect got;
  auto shot = captureBounds(*r, *b, &got);
  ASSERT_TRUE(shot);
  EXPECT_FLOAT_EQ(got.xMin, 10);
  EXPECT_FLOAT_EQ(got.yMin, 20);
  EXPECT_FLOAT_EQ(got.xMax, 25.5f);
  EXPECT_FLOAT_EQ(got.yMax, 25.5f);
  EXPECT_EQ(shot->pixelWidth(), 31);
  EXPECT_EQ(shot->pixelHeight(), 11);
  lines.clear();
  EXPECT_FALSE(captureRect(*r, *root, {5, 5, 5, 30}));
  EXPECT_EQ(lines.size(), 1u);
}

// One mask pixel per picture pixel: each alpha is the picture's times the mask's luminance
// times the mask's alpha, and the mask moved by two units hides what it no longer covers.
TEST_F(CaptureTest, MaskPixelByPixel) {
  const int n = 6;
  std::vector<uint8_t> pic(n * n * 4);
  std::vector<uint8_t> m(n * n * 4);
  for (int i = 0; i < n * n; ++i) {
    pic[i * 4 + 0] = uint8_t(40 * (i % 6));
    pic[i * 4 + 1] = 200;
    pic[i * 4 + 2] = uint8_t(i * 7);
    pic[i * 4 + 3] = i % 5 == 0 ? 128 : 255;
    // Greys, colours (luminance counts green most) and a transparent mask pixel.
    const uint8_t grey = uint8_t(i * 255 / (n * n - 1));
    const bool colour = i % 7 == 3;
    m[i * 4 + 0] = colour ? 255 : grey;
    m[i * 4 + 1] = colour ? 0 : grey;
    m[i * 4 + 2] = colour ? 0 : grey;
    m[i * 4 + 3] = i == 20 ? 0 : 255;
  }
  auto picture = Texture::fromPixels(n, n, pic.data());
  auto mask = Mask::fromPixels(n, n, m.data());
  EXPECT_EQ(mask->coverage(0, 0), 0);
  EXPECT_EQ(mask->coverage(5, 5), 255);
  EXPECT_NEAR(mask->coverage(3, 0), 76, 1);  // pure red is dark: 0.299
  EXPECT_EQ(mask->coverage(2, 3), 0);        // transparent
  for (float offset : {0.f, 2.f}) {
    SCOPED_TRACE(offset);
    auto out = applyMask(*picture, *mask, n, n, {1, 1, offset, 0});
    ASSERT_TRUE(out);
    const auto px = readPixels(*out);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const int i = y * n + x;
        const int mx = x - int(offset);
        const int cover = mx < 0 ? 0 : mask->coverage(mx, y);
        const uint8_t* q = px->at(x, y);
        EXPECT_EQ(q[3], (pic[i * 4 + 3] * cover + 127) / 255) << x << "," << y;
        EXPECT_EQ(q[0], pic[i * 4 + 0]);  // colours untouched
        EXPECT_EQ(q[1], pic[i * 4 + 1]);
      }
  }
}

// A mask scaled up by 4 over a picture at 2 pixels per unit: its white left half shows,
// its black right half and everything beyond its edges hide; the edge blends over one
// mask pixel at most.
TEST_F(CaptureTest, MaskScaleAndOutsideHidden) {
  std::vector<uint8_t> white(80 * 80 * 4, 255);
  auto picture = Texture::fromPixels(80, 80, white.data(), 2);  // 40 × 40 units
  std::vector<uint8_t> m;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint8_t v = x < 4 ? 255 : 0;
      m.insert(m.end(), {v, v, v, 255});
    }
  auto mask = Mask::fromPixels(8, 8, m.data());  // scaled by 4: 32 × 32 units, centred
  auto out = applyMask(*picture, *mask, 40, 40, {4, 4, 0, 0});
  ASSERT_TRUE(out);
  const auto px = readPixels(*out);
  auto alpha = [&](float ux, float uy) { return int(px->at(int(ux * 2), int(uy * 2))[3]); };
  EXPECT_EQ(alpha(2, 20), 0);     // left of the mask
  EXPECT_EQ(alpha(10, 20), 255);  // white half
  EXPECT_EQ(alpha(17, 20), 255);
  EXPECT_EQ(alpha(22.5f, 20), 0);   // black half
  EXPECT_EQ(alpha(4.5f, 20), 255);  // the mask's edge pixels reach its edge
  EXPECT_EQ(alpha(3.5f, 20), 0);
  EXPECT_EQ(alpha(10, 2), 0);    // above the mask
  EXPECT_EQ(alpha(10, 38), 0);   // below it
  EXPECT_GT(alpha(20, 20), 60);  // the edge is soft, not jagged
  EXPECT_LT(alpha(20, 20), 200);
}

// maskObject: the object as drawn, masked, in a new image on the same place; the masked
// image draws the mask's shape on screen and leaves the object itself alone.
TEST_F(CaptureTest, MaskObjectBakesANewImage) {
  auto piece = box(20, 20, 40, 40, {1, 0, 0, 1});
  root->insert(piece);
  std::vector<uint8_t> ring;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool in = std::hypot(x - 19.5, y - 19.5) < 15;
      const uint8_t v = in ? 255 : 0;
      ring.insert(ring.end(), {v, v, v, 255});
    }
  auto mask = Mask::fromPixels(40, 40, ring.data());
  auto shaped = maskObject(*r, *piece, *mask);
  ASSERT_TRUE(shaped);
  EXPECT_FLOAT_EQ(shaped->x(), 20);
  EXPECT_FLOAT_EQ(shaped->width(), 40);
  piece->removeSelf();
  root->insert(shaped);
  r->drawTree(*root);
  EXPECT_EQ(screen(80, 80), (Px{255, 0, 0, 255}));  // centre
  EXPECT_EQ(screen(44, 44), (Px{0, 0, 0, 255}));    // a corner: outside the circle
  EXPECT_EQ(screen(80, 52), (Px{255, 0, 0, 255}));  // just inside its top
  EXPECT_EQ(screen(80, 44), (Px{0, 0, 0, 255}));    // just outside
}

TEST_F(CaptureTest, BadMasksGiveOneLine) {
  std::ofstream(dir / "corrupt.png", std::ios::binary) << "\x89PNG\r\n\x1a\nnope";
  for (const std::string& f : {(dir / "none.png").string(), (dir / "corrupt.png").string()}) {
    lines.clear();
    EXPECT_FALSE(Mask::load(f));
    EXPECT_EQ(lines.size(), 1u) << f;
  }
  // A picture whose pixels went to the GPU and has no file cannot be masked.
  std::vector<uint8_t> white(16, 255);
  auto t = Texture::fromPixels(2, 2, white.data());
  t->upload(*r);
  auto mask = Mask::fromPixels(2, 2, white.data());
  lines.clear();
  EXPECT_FALSE(applyMask(*t, *mask, 2, 2));
  EXPECT_EQ(lines.size(), 1u);
  // A drawn picture file is read again.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(s, nullptr, 0xff0000ff);
  IMG_SavePNG(s, (dir / "blue.png").c_str());
  SDL_FreeSurface(s);
  auto file = textures().load((dir / "blue.png").string());
  ASSERT_TRUE(file);
  file->upload(*r);
  auto again = applyMask(*file, *mask, 4, 4, {2, 2, 0, 0});
  ASSERT_TRUE(again);
  EXPECT_EQ(readPixels(*again)->at(1, 1)[2], 255);
  EXPECT_EQ(readPixels(*again)->at(1, 1)[3], 255);
}

namespace {

// The bytes SDL's own conversion gives for a surface, RGBA.
std::vector<uint8_t> convertedBySdl(SDL_Surface* s) {
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  std::vector<uint8_t> out(static_cast<size_t>(c->w) * c->h * 4);
  for (int y = 0; y < c->h; ++y)
    SDL_memcpy(&out[static_cast<size_t>(y) * c->w * 4],
               static_cast<uint8_t*>(c->pixels) + y * c->pitch, static_cast<size_t>(c->w) * 4);
  SDL_FreeSurface(c);
  return out;
}

// A surface of odd width (so rows have padding in 24-bit formats) filled with varied bytes.
SDL_Surface* patterned(Uint32 format) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 7, 5, SDL_BITSPERPIXEL(format), format);
  auto* p = static_cast<uint8_t*>(s->pixels);
  for (int i = 0; i < s->pitch * s->h; ++i) p[i] = static_cast<uint8_t>(i * 37 + 11);
  return s;
}

}  // namespace

TEST(PixelReads, EveryFormatReadsAsSdlConvertsIt) {
  struct Case {
    Uint32 format;
    bool rowByRow;  // plain 8-bit channels
  } cases[] = {{SDL_PIXELFORMAT_RGB24, true},    {SDL_PIXELFORMAT_BGR24, true},
               {SDL_PIXELFORMAT_ARGB8888, true}, {SDL_PIXELFORMAT_ABGR8888, true},
               {SDL_PIXELFORMAT_RGBA8888, true}, {SDL_PIXELFORMAT_RGB888, true},
               {SDL_PIXELFORMAT_RGB565, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(SDL_GetPixelFormatName(c.format));
    SDL_Surface* s = patterned(c.format);
    const std::vector<uint8_t> expected = convertedBySdl(s);
    auto t = textureFromSurface(s);
    const auto whole = readPixels(*t);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->rgba, expected);
    std::vector<uint8_t> part(3 * 4);
    ASSERT_EQ(readPixelRow(*t, 4, 2, 3, part.data()), c.rowByRow);
    if (c.rowByRow) {
      EXPECT_TRUE(std::equal(part.begin(), part.end(), expected.begin() + (4 * 7 + 2) * 4));
    }
    EXPECT_FALSE(readPixelRow(*t, 4, 5, 3, part.data())) << "past the row's end";
    EXPECT_FALSE(readPixelRow(*t, 5, 0, 1, part.data())) << "past the last row";
  }
}

TEST(PixelReads, GreyscaleMasksReadAsSdlConvertsThem) {
  // The layouts' masks decode to palette pixels, which are read without SDL's conversion.
  const std::string masks = std::string(FABULA_SOURCE_DIR) + "/assets/resource/puzzle/masks/";
  std::vector<std::string> files;
  for (const char* grid : {"2x2", "3x3", "4x4", "4x6", "5x7"})
    for (int i : {1, 4}) files.push_back(masks + grid + "/mask" + std::to_string(i) + ".png");
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    SDL_Surface* raw = IMG_Load(file.c_str());
    ASSERT_TRUE(raw);
    EXPECT_TRUE(raw->format->palette) << "not the palette form this test is about";
    const std::vector<uint8_t> rgba = convertedBySdl(raw);
    const auto expected = Mask::fromPixels(raw->w, raw->h, rgba.data());
    SDL_FreeSurface(raw);
    const auto mask = Mask::load(file);
    ASSERT_TRUE(mask && expected);
    ASSERT_EQ(mask->width(), expected->width());
    ASSERT_EQ(mask->height(), expected->height());
    EXPECT_EQ(mask->paddedPlane(), expected->paddedPlane());
  }
}
