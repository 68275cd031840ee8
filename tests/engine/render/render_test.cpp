// Rendering on the software surface: placement, rotation about the anchor, linear filtering,
// letterbox bands, "@2x" choice, missing images, text wrapping and alignment, screenshots.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"
#include "engine/render/internal/sdlrender.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/runtime/displayconfig.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
struct Pixel {
  int r, g, b, a;
};

Pixel at(Renderer& r, int x, int y) {
  const auto one = r.readPixels({x, y, 1, 1});
  const uint32_t v = one.empty() ? 0 : one[0];
  return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), int(v >> 24)};
}
bool isRed(Pixel p) { return p.r > 200 && p.g < 60 && p.b < 60; }
bool isBlack(Pixel p) { return p.r < 30 && p.g < 30 && p.b < 30; }

std::shared_ptr<Rectangle> redBox(float w, float h) {
  auto b = Rectangle::create(w, h);
  b->setFillColor({1, 0, 0, 1});
  return b;
}

void writePng(const std::string& path, int w, int h, Uint32 argb) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(s, nullptr, argb);
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    textures().setPixelScale(1);
    r = Renderer::createHeadless(200, 200);
    ASSERT_TRUE(r);
    root = Group::create();
    dir =
        fs::path(FABULA_TEST_OUT) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(dir);
    setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override { setLogSink(nullptr); }
  std::unique_ptr<Renderer> r;
  GroupPtr root;
  fs::path dir;
  std::vector<std::string> lines;
};
}  // namespace

TEST_F(RenderTest, ImageRotatesAboutItsAnchor) {
  // A 4×2 texture, left half red, right half blue, anchored at its top-left corner.
  std::vector<uint8_t> px;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool left = x < 2;
      px.insert(px.end(), {uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255), 255});
    }
  auto img = Image::fromTexture(Texture::fromPixels(4, 2, px.data()), 80, 40);
  img->setAnchor(0, 0);
  img->setPosition(100, 100);
  img->setRotation(90);  // now spans x 60..100, y 100..180, red part on top
  root->insert(img);
  r->drawTree(*root);
  EXPECT_TRUE(isRed(at(*r, 80, 115)));
  const Pixel bottom = at(*r, 80, 170);
  EXPECT_GT(bottom.b, 200);
  EXPECT_LT(bottom.r, 60);
  EXPECT_TRUE(isBlack(at(*r, 120, 115)));  // where it would be unturned
}

TEST_F(RenderTest, ScaledTexturesAreFilteredLinearly) {
  // A 2×1 black-and-white texture stretched wide: linear filtering gives greys between.
  const uint8_t px[] = {0, 0, 0, 255, 255, 255, 255, 255};
  auto img = Image::fromTexture(Texture::fromPixels(2, 1, px), 200, 20);
  img->setAnchor(0, 0);
  root->insert(img);
  r->drawTree(*root);
  const Pixel mid = at(*r, 100, 10);
  EXPECT_GT(mid.r, 60);
  EXPECT_LT(mid.r, 200);
}

TEST_F(RenderTest, AlphaAndGroupAlphaMultiply) {
  auto g = Group::create();
  g->setAlpha(0.5f);
  auto b = redBox(50, 50);
  b->setPosition(100, 100);
  b->setAlpha(0.5f);
  g->insert(b);
  root->insert(g);
  r->drawTree(*root);
  const Pixel p = at(*r, 100, 100);
  EXPECT_NEAR(p.r, 64, 3);  // a quarter of red over black
}

TEST_F(RenderTest, RotatedRectangleFillsItsTurnedShape) {
  auto b = redBox(100, 10);
  b->setPosition(100, 100);
  b->setRotation(45);
  root->insert(b);
  r->drawTree(*root);
  EXPECT_TRUE(isRed(at(*r, 130, 130)));
  EXPECT_TRUE(isBlack(at(*r, 140, 100)));  // on the unturned band
}

TEST_F(RenderTest, LetterboxBandsShowContentBeyondTheContentArea) {
  // Content sized for 1536×2048 shown on a 1125×2436 screen: bands above and below.
  const DisplayConfig c = DisplayConfig::forDevice(1536, 2048).fittedTo(1125, 2436);
  ASSERT_NEAR(c.pixelScale, 1125.f / 960, 1e-4);
  auto screen = Renderer::createHeadless(1125, 2436);
  screen->setView(c.pixelScale, c.screenOriginX, c.screenOriginY);
  auto inside = Rectangle::create(960, 1280);
  inside->setAnchor(0, 0);
  inside->setFillColor({0, 1, 0, 1});
  auto above = redBox(960, 400);  // entirely in the band above the content area
  above->setAnchor(0, 1);
  root->insert(inside);
  root->insert(above);
  screen->drawTree(*root);
  const int band = (2436 - 1500) / 2;  // 1280 units × 1.171875 = 1500 pixels
  EXPECT_EQ(at(*screen, 500, band + 2).g, 255);
  EXPECT_EQ(at(*screen, 500, band + 1497).g, 255);
  EXPECT_TRUE(isRed(at(*screen, 500, band - 3)));
  EXPECT_TRUE(isBlack(at(*screen, 500, band + 1503)));  // nothing drawn below
}

TEST_F(RenderTest, TwoXFileIsChosenFromOnePointThreePixelsPerUnit) {
  writePng((dir / "pic.png").string(), 10, 10, 0xffff0000);
  writePng((dir / "pic@2x.png").string(), 20, 20, 0xff0000ff);
  writePng((dir / "solo.png").string(), 10, 10, 0xffff0000);
  struct Case {
    const char* file;
    float scale;
    bool twoX;
  } cases[] = {{"pic.png", 1.0f, false},
               {"pic.png", 1.29f, false},
               {"pic.png", 1.3f, true},
               {"pic.png", 3.0f, true},
               {"solo.png", 2.0f, false}};
  for (const auto& c : cases) {
    textures().setPixelScale(c.scale);
    const std::string path = (dir / c.file).string();
    auto img = Image::create(path);
    ASSERT_FALSE(img->isEmpty());
    EXPECT_EQ(img->texture()->path().find("@2x") != std::string::npos, c.twoX)
        << c.file << " at " << c.scale;
    // The size in content units never depends on the file chosen.
    EXPECT_FLOAT_EQ(img->width(), 10) << c.file << " at " << c.scale;
    EXPECT_FLOAT_EQ(img->height(), 10);
  }
  textures().setPixelScale(1);
}

TEST_F(RenderTest, SameFileIsSharedWhileShown) {
  writePng((dir / "a.png").string(), 8, 8, 0xffff0000);
  auto a = Image::create((dir / "a.png").string());
  auto b = Image::create((dir / "a.png").string(), 30, 40);
  EXPECT_EQ(a->texture(), b->texture());
  EXPECT_FLOAT_EQ(b->width(), 30);
}

TEST_F(RenderTest, MissingImageSaysSoOnceAndDrawsNothing) {
  auto img = Image::create((dir / "nowhere.png").string(), 50, 60);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("nowhere.png"), std::string::npos);
  EXPECT_TRUE(img->isEmpty());
  EXPECT_FLOAT_EQ(img->width(), 50);  // keeps its place in layouts
  img->setPosition(100, 100);
  root->insert(img);
  r->drawTree(*root);
  EXPECT_TRUE(isBlack(at(*r, 100, 100)));
  // An unreadable file is reported too, not crashed on.
  {
    std::FILE* f = std::fopen((dir / "junk.png").c_str(), "w");
    std::fputs("not a png", f);
    std::fclose(f);
  }
  EXPECT_TRUE(Image::create((dir / "junk.png").string())->isEmpty());
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(RenderTest, ScreenshotWritesTheWholeSurface) {
  auto b = redBox(20, 20);
  b->setPosition(190, 10);
  root->insert(b);
  const std::string path = (dir / "shot.png").string();
  ASSERT_TRUE(r->saveScreenshot(*root, path));
  SDL_Surface* s = IMG_Load(path.c_str());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->w, 200);
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  const Uint32 v = static_cast<Uint32*>(c->pixels)[5 * c->pitch / 4 + 195];
  EXPECT_EQ(v & 0xffffff, 0xff0000u);
  SDL_FreeSurface(c);
  SDL_FreeSurface(s);
  EXPECT_FALSE(r->saveScreenshot(*root, (dir / "no/such/folder/x.png").string()));
}

namespace {
// Columns holding ink, per text line, in the rendered surface.
struct Span {
  int first = 1 << 30, last = -1;
};
std::vector<Span> inkByLine(Renderer& r, const Text& t, float left, float top) {
  std::vector<Span> out(t.lines().size());
  const float lineH = t.height() / t.lines().size();
  for (size_t i = 0; i < out.size(); ++i)
    for (int y = int(top + i * lineH); y < int(top + (i + 1) * lineH); ++y)
      for (int x = int(left); x < int(left + t.width()); ++x)
        if (at(r, x, y).r > 128) {
          out[i].first = std::min(out[i].first, x);
          out[i].last = std::max(out[i].last, x);
        }
  return out;
}
}  // namespace

TEST_F(RenderTest, TextWrapsAtWordsAndAlignsEachLine) {
  const std::string words = "aaa bb cccccc d";
  struct Case {
    TextAlign align;
  } cases[] = {{TextAlign::Left}, {TextAlign::Center}, {TextAlign::Right}};
  for (const auto& c : cases) {
    root = Group::create();
    auto t = Text::create(words, "NoSuchFont", 20, 120, c.align);
    t->setColor({1, 1, 1, 1});
    t->setAnchor(0, 0);
    t->setPosition(40, 20);
    root->insert(t);
    ASSERT_GE(t->lines().size(), 2u);
    for (const auto& l : t->lines()) {
      EXPECT_FALSE(l.empty());
      EXPECT_NE(l.front(), ' ');
    }
    EXPECT_FLOAT_EQ(t->width(), 120);
    r->drawTree(*root);
    const auto spans = inkByLine(*r, *t, 40, 20);
    for (size_t i = 0; i < spans.size(); ++i) {
      ASSERT_GE(spans[i].last, 0) << "line " << i << " has no ink";
      const int leftGap = spans[i].first - 40, rightGap = 160 - 1 - spans[i].last;
      switch (c.align) {
        case TextAlign::Left:
          EXPECT_LE(leftGap, 3) << i;
          break;
        case TextAlign::Right:
          EXPECT_LE(rightGap, 3) << i;
          break;
        case TextAlign::Center:
          EXPECT_NEAR(leftGap, rightGap, 4) << i;
          break;
      }
    }
  }
  // The fallback font was announced once, not once per text.
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& l) { return l.find("NoSuchFont") != std::string::npos; }),
      1);
}

TEST_F(RenderTest, TextGrowsDownwardAndRasterisesOnlyWhenItChanges) {
  auto t = Text::create("one", "", 20, 200);
  const float oneLine = t->height();
  t->setText("one\ntwo\nthree");
  EXPECT_EQ(t->lines().size(), 3u);
  EXPECT_NEAR(t->height(), 3 * oneLine, 1);
  const int n = t->rasterCount();
  t->setPosition(10, 10);
  t->setColor({1, 0, 0, 1});
  t->setAlpha(0.5f);
  root->insert(t);
  r->drawTree(*root);
  r->drawTree(*root);
  EXPECT_EQ(t->rasterCount(), n);
  t->setWrapWidth(100);
  r->drawTree(*root);
  EXPECT_EQ(t->rasterCount(), n + 1);
  // A word wider than the line is broken rather than lost.
  t->setText("abcdefghijklmnopqrstuvwxyz");
  std::string joined;
  for (const auto& l : t->lines()) joined += l;
  EXPECT_GT(t->lines().size(), 1u);
  EXPECT_EQ(joined, "abcdefghijklmnopqrstuvwxyz");
  // UTF-8 is never split inside a character.
  t->setText("ñññññññññññññññññññññññ");
  for (const auto& l : t->lines()) EXPECT_EQ(l.size() % 2, 0u);
}

TEST_F(RenderTest, AddBlendSumsColoursAndStrokeFramesTheFill) {
  auto green = Rectangle::create(100, 100);
  green->setFillColor({0, 1, 0, 1});
  green->setPosition(100, 100);
  green->setStrokeColor({0, 0, 1, 1});
  green->setStrokeWidth(10);  // straddles the edge: 45..55 from the centre
  auto red = redBox(40, 40);
  red->setPosition(100, 100);
  red->setBlendMode(BlendMode::Add);
  root->insert(green);
  root->insert(red);
  r->drawTree(*root);
  const Pixel sum = at(*r, 100, 100);
  EXPECT_GT(sum.r, 240);
  EXPECT_GT(sum.g, 240);
  EXPECT_EQ(at(*r, 100, 148).b, 255);
  EXPECT_EQ(at(*r, 100, 153).b, 255);
  EXPECT_TRUE(isBlack(at(*r, 100, 157)));
  EXPECT_EQ(at(*r, 100, 140).g, 255);
}

TEST_F(RenderTest, CaptureTakesAContentRectangleAtDeviceResolution) {
  auto g = Group::create();
  g->setPosition(20, 0);  // the captured object keeps its place in the tree
  root->insert(g);
  auto b = redBox(50, 50);
  b->setAnchor(0, 0);
  b->setPosition(30, 50);  // content 50..100 × 50..100
  g->insert(b);
  r->setView(2, 0, 0);
  auto t = r->capture(*b, {40, 40, 120, 120});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->pixelWidth(), 160);
  EXPECT_FLOAT_EQ(t->width(), 80);  // content units, whatever the density
  // Show it 1:1 and look at the pixels.
  r->setView(1, 0, 0);
  auto shown = Image::fromTexture(t, 160, 160);
  shown->setAnchor(0, 0);
  auto screen = Group::create();
  screen->insert(shown);
  r->drawTree(*screen);
  EXPECT_TRUE(isRed(at(*r, 30, 30)));    // content (55, 55)
  EXPECT_TRUE(isBlack(at(*r, 10, 10)));  // content (45, 45): outside the box, transparent
  EXPECT_TRUE(isRed(at(*r, 118, 118)));
  EXPECT_TRUE(isBlack(at(*r, 125, 125)));
  EXPECT_FALSE(r->capture(*b, {10, 10, 10, 50}));
}

// Found by fuzzing the layout files: a piece rectangle of infinite or huge size reached the
// int conversion of the capture size. Such rectangles give nothing.
TEST_F(RenderTest, CaptureOfAnInfiniteOrHugeRectangleGivesNothing) {
  auto b = redBox(50, 50);
  root->insert(b);
  const float inf = std::numeric_limits<float>::infinity(),
              nan = std::numeric_limits<float>::quiet_NaN();
  for (Rect rect :
       {Rect{0, 0, inf, 10}, Rect{-inf, 0, 10, 10}, Rect{0, 0, 10, nan}, Rect{0, 0, 1e30f, 1e30f}})
    EXPECT_FALSE(r->capture(*b, rect));
}

TEST_F(RenderTest, MaskShowsWhiteHidesBlackAndEverythingOutside) {
  // A 40×40 picture at 2 pixels per unit; a 20×10 mask: left half white, right half black.
  std::vector<uint8_t> px(80 * 80 * 4, 255);  // opaque white
  auto pic = Image::fromTexture(Texture::fromPixels(80, 80, px.data(), 2), 40, 40);
  SDL_Surface* m = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(m, nullptr, 0xff000000);
  SDL_Rect left{0, 0, 10, 10};
  SDL_FillRect(m, &left, 0xffffffff);
  const std::string maskPath = (dir / "mask.png").string();
  IMG_SavePNG(m, maskPath.c_str());
  SDL_FreeSurface(m);
  ASSERT_TRUE(pic->setMask(maskPath));
  pic->setPosition(100, 100);  // the picture spans 80..120; the mask 90..110 × 95..105
  root->insert(pic);
  r->drawTree(*root);
  EXPECT_EQ(at(*r, 94, 100).r, 255);       // white half of the mask
  EXPECT_TRUE(isBlack(at(*r, 106, 100)));  // black half
  EXPECT_TRUE(isBlack(at(*r, 94, 90)));    // picture outside the mask
  EXPECT_TRUE(isBlack(at(*r, 85, 100)));
  // A missing mask: one line, the picture unchanged.
  lines.clear();
  auto plain = Image::fromTexture(Texture::fromPixels(80, 80, px.data(), 2), 40, 40);
  const auto before = plain->texture();
  EXPECT_FALSE(plain->setMask((dir / "none.png").string()));
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(plain->texture(), before);
}

// A large picture drawn only through its kept scaled copy gives its own pixels back, and reads
// its file again when a new size needs them: the same pixels before and after, and a file that
// has gone away is told once and drawn again once it is back.
TEST_F(RenderTest, ALargePictureGivesItsPixelsBackAndReadsThemAgainWhenNeeded) {
  const std::string path = (dir / "large.png").string();
  auto write = [&] {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 600, 600, 32, SDL_PIXELFORMAT_ARGB8888);
    uint32_t seed = 7;
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 600; ++x) {
        seed = seed * 1664525u + 1013904223u;
        static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x] = seed | 0x80000000u;
      }
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
  };
  write();
  auto img = Image::create(path, 150, 150);
  img->setAnchor(0, 0);
  img->setPosition(20, 10);
  root->insert(img);
  auto frame = [&] {
    r->drawTree(*root);
    return r->readPixels();
  };
  img->setSize(120, 120);
  const std::vector<uint32_t> smaller = frame();
  img->setSize(150, 150);
  const std::vector<uint32_t> shown = frame();
  for (int i = 0; i < 120; ++i) ASSERT_EQ(frame(), shown) << "frame " << i;
  // By now only the scaled copy is kept: the file is not needed while the size holds.
  fs::remove(path);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(frame(), shown);
  EXPECT_TRUE(lines.empty());
  img->setSize(120, 120);
  frame();
  frame();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("large.png"), std::string::npos);
  write();
  EXPECT_EQ(frame(), smaller);
}

// The software renderer makes its textures itself (so it can read their pixels); whatever the
// decoded surface's format, a picture must draw as SDL's own upload of it draws: a palette with
// a see-through entry, a colour key on a picture without alpha, RGB bytes, RGBA bytes.
TEST_F(RenderTest, PicturesOfEveryDecodedFormatDrawAsSdlsOwnUploadDraws) {
  const auto makeSurfaces = [] {
    std::vector<SDL_Surface*> out;
    SDL_Surface* pal = SDL_CreateRGBSurfaceWithFormat(0, 9, 7, 8, SDL_PIXELFORMAT_INDEX8);
    SDL_Color colors[3] = {{10, 200, 30, 0}, {250, 20, 90, 255}, {40, 60, 220, 128}};
    SDL_SetPaletteColors(pal->format->palette, colors, 0, 3);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9; ++x)
        static_cast<Uint8*>(pal->pixels)[y * pal->pitch + x] = (x + y) % 3;
    out.push_back(pal);
    for (Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_RGBA32}) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 9, 7, 32, format);
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
          const SDL_Rect px{x, y, 1, 1};
          SDL_FillRect(
              s, &px,
              SDL_MapRGBA(s->format, Uint8(x * 28), Uint8(y * 36), 77, Uint8(255 - x * 20)));
        }
      if (format == SDL_PIXELFORMAT_RGB888)
        SDL_SetColorKey(s, SDL_TRUE, SDL_MapRGB(s->format, 56, 72, 77));
      out.push_back(s);
    }
    return out;
  };
  // SDL's own: a bare software renderer on a surface, the texture from
  // SDL_CreateTextureFromSurface.
  SDL_Surface* bare = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sr = SDL_CreateSoftwareRenderer(bare);
  ASSERT_TRUE(sr);
  auto small = Renderer::createHeadless(40, 30);
  ASSERT_TRUE(small);
  std::vector<SDL_Surface*> ours = makeSurfaces(), theirs = makeSurfaces();
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE("surface " + std::to_string(i));
    SDL_SetRenderDrawColor(sr, 200, 30, 30, 255);
    SDL_RenderClear(sr);
    SDL_Texture* t = SDL_CreateTextureFromSurface(sr, theirs[i]);
    ASSERT_TRUE(t);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    const SDL_Rect plain{1, 1, 9, 7}, grown{12, 3, 23, 19};
    SDL_RenderCopy(sr, t, nullptr, &plain);
    SDL_RenderCopy(sr, t, nullptr, &grown);
    SDL_RenderFlush(sr);
    SDL_DestroyTexture(t);

    auto texture = textureFromSurface(ours[i]);
    ASSERT_TRUE(texture);
    auto root2 = Group::create();
    auto back = Rectangle::create(40, 30);
    back->setAnchor(0, 0);
    back->setFillColor({200 / 255.f, 30 / 255.f, 30 / 255.f, 1});
    root2->insert(back);
    for (const SDL_Rect& at : {plain, grown}) {
      auto img = Image::fromTexture(texture, 9, 7);
      img->setAnchor(0, 0);
      img->setPosition(static_cast<float>(at.x), static_cast<float>(at.y));
      img->setScale(at.w / 9.f, at.h / 7.f);
      root2->insert(img);
    }
    small->drawTree(*root2);
    const std::vector<uint32_t> got = small->readPixels();
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(got[static_cast<size_t>(y) * 40 + x],
                  static_cast<const uint32_t*>(bare->pixels)[y * bare->pitch / 4 + x])
            << "at " << x << "," << y;
  }
  for (SDL_Surface* s : theirs) SDL_FreeSurface(s);
  SDL_DestroyRenderer(sr);
  SDL_FreeSurface(bare);
}
