// The renderer's own primitives on the software surface: nested clips, off-screen targets,
// triangle lists and pixel read-back, through engine types only.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "support/noisepicture.h"

using namespace engine;

namespace {
constexpr uint32_t kBlack = 0xff000000, kRed = 0xffff0000;

class PrimitivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    textures().setPixelScale(1);
    r = Renderer::createHeadless(40, 30);
    ASSERT_TRUE(r);
    cover = Rectangle::create(40, 30);
    cover->setAnchor(0, 0);
    cover->setFillColor({1, 0, 0, 1});
  }
  uint32_t at(int x, int y) {
    const auto one = r->readPixels({x, y, 1, 1});
    return one.empty() ? 0 : one[0];
  }
  // Red pixels of the whole surface after the red cover is drawn over black.
  std::vector<bool> redAfterCover() {
    r->clear({0, 0, 0, 1});
    cover->draw(*r, 1.f);
    std::vector<bool> red;
    for (uint32_t v : r->readPixels()) red.push_back(v == kRed);
    return red;
  }
  std::unique_ptr<Renderer> r;
  std::shared_ptr<Rectangle> cover;
};
}  // namespace

TEST_F(PrimitivesTest, ClipsNestByIntersectionAndPopBackInOrder) {
  struct Case {
    const char* what;
    std::vector<PixelRect> pushes;
    std::optional<PixelRect> want;
  };
  const Case cases[] = {
      {"none", {}, std::nullopt},
      {"one", {{5, 4, 10, 8}}, PixelRect{5, 4, 10, 8}},
      {"overlapping", {{5, 4, 10, 8}, {10, 0, 20, 10}}, PixelRect{10, 4, 5, 6}},
      {"inner inside outer", {{0, 0, 40, 30}, {3, 3, 2, 2}}, PixelRect{3, 3, 2, 2}},
      {"disjoint", {{0, 0, 10, 10}, {20, 20, 5, 5}}, PixelRect{20, 20, 0, 0}},
      // Inside an empty clip every later one is empty too.
      {"an empty one then a wide one",
       {{0, 0, 10, 10}, {20, 20, 5, 5}, {0, 0, 40, 30}},
       PixelRect{20, 20, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const PixelRect& p : c.pushes) r->pushClip(p);
    const auto clip = r->currentClip();
    ASSERT_EQ(clip.has_value(), c.want.has_value());
    const std::vector<bool> red = redAfterCover();
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inside = !clip || (x >= clip->x && x < clip->x + clip->w && y >= clip->y &&
                                      y < clip->y + clip->h);
        ASSERT_EQ(red[y * 40 + x], inside) << x << "," << y;
      }
    if (c.want) {
      EXPECT_EQ(clip->x, c.want->x);
      EXPECT_EQ(clip->y, c.want->y);
      EXPECT_EQ(clip->w, c.want->w);
      EXPECT_EQ(clip->h, c.want->h);
    }
    for (size_t i = 0; i < c.pushes.size(); ++i) r->popClip();
    EXPECT_FALSE(r->currentClip());
  }
  // Everything draws again once the clips are gone.
  for (bool red : redAfterCover()) ASSERT_TRUE(red);
}

TEST_F(PrimitivesTest, PoppingRestoresTheOuterClip) {
  r->pushClip({0, 0, 20, 30});
  r->pushClip({30, 0, 10, 30});  // disjoint: nothing draws
  EXPECT_FALSE(redAfterCover()[5]);
  r->popClip();
  const std::vector<bool> red = redAfterCover();
  EXPECT_TRUE(red[5 * 40 + 10]);
  EXPECT_FALSE(red[5 * 40 + 30]);
  r->popClip();
}

TEST_F(PrimitivesTest, ATargetTakesTheDrawingAndItsOwnClips) {
  auto target = r->createTarget(8, 6);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->pixelWidth(), 8);
  EXPECT_EQ(target->pixelHeight(), 6);
  r->clear({0, 0, 0, 1});
  r->pushClip({0, 0, 2, 2});  // the screen's clip does not reach into the target
  r->pushTarget(*target);
  EXPECT_FALSE(r->currentClip());
  EXPECT_EQ(r->targetWidth(), 8);
  EXPECT_EQ(r->targetHeight(), 6);
  // A new target is transparent.
  for (uint32_t v : r->readPixels()) ASSERT_EQ(v, 0u);
  r->pushClip({0, 0, 4, 6});
  cover->draw(*r, 1.f);
  const std::vector<uint32_t> inTarget = r->readPixels();
  ASSERT_EQ(inTarget.size(), 48u);
  EXPECT_EQ(inTarget[0], kRed);
  EXPECT_EQ(inTarget[5 * 8 + 3], kRed);
  EXPECT_EQ(inTarget[5 * 8 + 4], 0u);
  r->popClip();
  r->popTarget();
  // Back on the screen: its clip is current again and the screen was not drawn on.
  ASSERT_TRUE(r->currentClip());
  EXPECT_EQ(r->currentClip()->w, 2);
  r->popClip();
  EXPECT_EQ(r->targetWidth(), 40);
  EXPECT_EQ(at(1, 1), kBlack);
  // What was drawn into the target shows wherever the target is drawn.
  auto shown = Image::fromTexture(target, 8, 6);
  shown->setAnchor(0, 0);
  shown->setPosition(20, 10);
  shown->draw(*r, 1.f);
  EXPECT_EQ(at(21, 11), kRed);
  EXPECT_EQ(at(26, 11), kBlack);  // transparent part of the target
}

TEST_F(PrimitivesTest, ATextureThatIsNoTargetDrawsNothingUntilPopped) {
  std::vector<std::string> lines;
  setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  const uint8_t blue[4] = {0, 0, 255, 255};
  auto picture = Texture::fromPixels(1, 1, blue);
  r->clear({0, 0, 0, 1});
  r->pushTarget(*picture);
  cover->draw(*r, 1.f);
  r->popTarget();
  setLogSink(nullptr);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(at(5, 5), kBlack);
  EXPECT_FALSE(r->currentClip());
  cover->draw(*r, 1.f);
  EXPECT_EQ(at(5, 5), kRed);
}

TEST_F(PrimitivesTest, TrianglesFillWithTheirVerticesColoursOrTheirTexture) {
  r->clear({0, 0, 0, 1});
  // One triangle over the left half, green, the right half left alone.
  const Vertex plain[3] = {{{0, 0}, {0, 255, 0, 255}, {}},
                           {{20, 0}, {0, 255, 0, 255}, {}},
                           {{0, 30}, {0, 255, 0, 255}, {}}};
  r->drawTriangles(nullptr, plain, 3, nullptr, 0, BlendMode::Normal);
  EXPECT_EQ(at(3, 3), 0xff00ff00u);
  EXPECT_EQ(at(30, 20), kBlack);
  // A quad from an index list, sampling a blue texture, at half the vertices' alpha.
  const uint8_t blue[4] = {0, 0, 255, 255};
  auto tex = Texture::fromPixels(1, 1, blue);
  const Rgba8 half{255, 255, 255, 128};
  const Vertex quad[4] = {{{20, 10}, half, {0, 0}},
                          {{40, 10}, half, {1, 0}},
                          {{40, 30}, half, {1, 1}},
                          {{20, 30}, half, {0, 1}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  r->drawTriangles(tex.get(), quad, 4, idx, 6, BlendMode::Normal);
  const uint32_t v = at(30, 20);
  EXPECT_NEAR(int(v & 255), 128, 2);
  EXPECT_EQ(int(v >> 16 & 255), 0);
  EXPECT_EQ(at(30, 5), kBlack);
  // Inside an empty clip nothing draws at all.
  r->clear({0, 0, 0, 1});
  r->pushClip({30, 0, 0, 30});
  r->drawTriangles(nullptr, plain, 3, nullptr, 0, BlendMode::Normal);
  r->popClip();
  EXPECT_EQ(at(3, 3), kBlack);
}

TEST_F(PrimitivesTest, ReadingOutsideWhatIsDrawnIntoGivesNothing) {
  EXPECT_EQ(r->readPixels().size(), 40u * 30u);
  EXPECT_TRUE(r->readPixels({39, 29, 2, 1}).empty());
  EXPECT_TRUE(r->readPixels({-1, 0, 1, 1}).empty());
  EXPECT_TRUE(r->readPixels({0, 0, 0, 5}).empty());
  EXPECT_EQ(r->readPixels({39, 29, 1, 1}).size(), 1u);
}

// A scaled picture is drawn the first time from rows the renderer stretches where it shows (or
// by SDL, under a clip that cuts it, which SDL samples differently), and from a kept copy SDL
// made once its size holds: the pixels must not tell them apart, on a busy background, with
// alpha and tint, inside the surface, across its edge, zoomed far past it, and under clips.
TEST_F(PrimitivesTest, AScaledPictureDrawsTheSamePixelsEveryTime) {
  NoisePictures noise(12345);
  auto back = Image::fromTexture(noise(40, 30, true), 40, 30);
  back->setAnchor(0, 0);
  struct Case {
    const char* what;
    float x, y, sx, sy, alpha;
    std::optional<PixelRect> clip;
  };
  const Case cases[] = {
      {"shrunk inside", 3, 2, 0.71f, 0.83f, 1, std::nullopt},
      {"grown inside, half seen", 1, 1, 1.37f, 1.21f, 0.5f, std::nullopt},
      {"across the edge", 25, 18, 1.3f, 1.1f, 1, std::nullopt},
      {"inside a clip around it", 3, 2, 0.71f, 0.83f, 0.8f, PixelRect{1, 1, 38, 28}},
      {"cut by a clip", 3, 2, 1.37f, 0.9f, 1, PixelRect{9, 5, 13, 11}},
      {"zoomed far past every edge", -61, -47, 9.3f, 7.9f, 0.7f, std::nullopt},
      {"zoomed past the edge, in a clip", -20, 4, 3.1f, 2.6f, 1, PixelRect{2, 3, 30, 20}},
      {"larger than the surface, held in place", -10, -8, 3.f, 2.5f, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto picture = Image::fromTexture(noise(23, 17, false), 23, 17);
    picture->setAnchor(0, 0);
    picture->setPosition(c.x, c.y);
    picture->setScale(c.sx, c.sy);
    picture->setAlpha(c.alpha);
    picture->setTint({0.9f, 0.6f, 1.f, 1.f});
    auto root = Group::create();
    root->insert(back);
    root->insert(picture);
    // A kept copy is made once the size has held for a few frames.
    std::vector<uint32_t> first;
    for (int round = 0; round < 5; ++round) {
      if (c.clip) r->pushClip(*c.clip);
      r->drawTree(*root);
      if (c.clip) r->popClip();
      const std::vector<uint32_t> px = r->readPixels();
      if (round == 0) first = px;
      for (size_t i = 0; i < px.size(); ++i)
        ASSERT_EQ(px[i], first[i]) << "round " << round << " at " << i % 40 << "," << i / 40;
    }
    root->remove(back);
  }
}

// The software renderer places a copy at whole pixels: a picture drifting a thirtieth of a
// pixel a frame (a cloud) redraws only around the frames where its pixels move, and the canvas
// stays what a full redraw draws.
TEST_F(PrimitivesTest, APictureDriftingByLessThanAPixelRedrawsOnlyWhenItsPixelsMove) {
  std::vector<uint32_t> px(10 * 8);
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = 0xff000000u | static_cast<uint32_t>(i * 2654435761u);
  auto root = Group::create();
  auto back = Rectangle::create(40, 30);
  back->setAnchor(0, 0);
  back->setFillColor({0.2f, 0.4f, 0.6f, 1});
  auto cloud = Image::fromTexture(Texture::fromArgb(10, 8, px.data(), 10), 10, 8);
  cloud->setAnchor(0, 0);
  cloud->setPosition(5, 6);
  cloud->setXScale(1.3f);
  root->insert(back);
  root->insert(cloud);
  r->drawChanged(*root);
  int redrawn = 0;
  for (int frame = 1; frame <= 100; ++frame) {
    cloud->setX(5 + 0.03f * frame);
    r->drawChanged(*root);
    if (!r->drawnAreas().empty()) ++redrawn;
    const std::vector<uint32_t> changed = r->canvasPixels();
    r->drawTree(*root);
    ASSERT_EQ(changed, r->readPixels()) << "frame " << frame;
  }
  // Three whole pixels crossed, each maybe a frame early or late.
  EXPECT_GE(redrawn, 3);
  EXPECT_LE(redrawn, 9);
}
