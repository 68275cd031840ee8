// Pictures decoded together for a screen: the same files, pixels and "@2x" choice as single
// loads, shared with the loads that follow, and failures told once, by those loads.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/internal/sdlrender.h"
#include "engine/render/texture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A picture with a different colour in every pixel, so any mix-up between files shows.
void writePattern(const std::string& path, int w, int h, int seed) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  auto* p = static_cast<Uint8*>(s->pixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; ++x) p[y * s->pitch + x] = static_cast<Uint8>(x * 7 + y * 13 + seed);
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
}

bool samePixels(SDL_Surface* a, SDL_Surface* b) {
  if (!a || !b || a->w != b->w || a->h != b->h || a->format->format != b->format->format)
    return false;
  for (int y = 0; y < a->h; ++y)
    if (std::memcmp(static_cast<Uint8*>(a->pixels) + y * a->pitch,
                    static_cast<Uint8*>(b->pixels) + y * b->pitch,
                    static_cast<size_t>(a->w) * a->format->BytesPerPixel) != 0)
      return false;
  return true;
}

class PreloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = (fs::path(FABULA_TEST_OUT) / "preload" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name())
              .string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    setLogSink({});
    textures().setPixelScale(1);
  }
  std::string file(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
  std::vector<std::string> lines;
};

TEST_F(PreloadTest, DecodesWhatSingleLoadsWouldAndSharesItWithThem) {
  for (int i = 0; i < 12; ++i) writePattern(file("p" + std::to_string(i) + ".png"), 9 + i, 7, i);
  writePattern(file("p0@2x.png"), 18, 14, 50);
  textures().setPixelScale(2);
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) paths.push_back(file("p" + std::to_string(i) + ".png"));
  paths.push_back(file("p3.png"));  // twice: decoded once
  const auto kept = textures().preload(paths);
  ASSERT_EQ(kept.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    const std::string chosen = textures().chooseFile(paths[i]);
    EXPECT_EQ(chosen, i == 0 ? file("p0@2x.png") : paths[i]);
    auto t = textures().load(paths[i]);
    ASSERT_TRUE(t);
    EXPECT_NE(std::find(kept.begin(), kept.end(), t), kept.end()) << "decoded again";
    EXPECT_EQ(t->path(), chosen);
    EXPECT_FLOAT_EQ(t->density(), i == 0 ? 2.f : 1.f);
    SDL_Surface* single = IMG_Load(chosen.c_str());
    EXPECT_TRUE(samePixels(cpuPixels(*t), single));
    SDL_FreeSurface(single);
  }
  // Pictures already shown are handed back as they are.
  const auto again = textures().preload({paths[5], paths[0]});
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0], textures().load(paths[5]));
  EXPECT_EQ(again[1], textures().load(paths[0]));
  EXPECT_TRUE(lines.empty());
}

// Several broken files, so that decoders on the worker threads meet them too: what such a
// failure leaves behind on a thread (its error text) must be freed, or LeakSanitizer reports it.
TEST_F(PreloadTest, MissingAndCorruptFilesAreToldOnceByTheirLoad) {
  writePattern(file("good.png"), 8, 8, 1);
  std::vector<std::string> paths = {file("missing.png")};
  for (const char* name : {"corrupt.png", "corrupt2.png", "corrupt3.png", "corrupt4.png"}) {
    std::ofstream(file(name)) << "not a picture";
    paths.push_back(file(name));
  }
  paths.push_back(file("good.png"));
  const auto kept = textures().preload(paths);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]->path(), file("good.png"));
  EXPECT_TRUE(lines.empty());
  for (const char* name : {"missing.png", "corrupt.png", "corrupt4.png"}) {
    SCOPED_TRACE(name);
    lines.clear();
    EXPECT_FALSE(textures().load(file(name)));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(file(name)), std::string::npos) << lines[0];
  }
}

}  // namespace
