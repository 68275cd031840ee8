// The photo loader: phone photos turned upright by every EXIF orientation (the pixels' places
// checked, not just the size), large photos decoded smaller with their shape kept, CMYK and
// progressive JPEGs, PNG transparency, and every kind of bad file refused with one reason
// while the previous photo stays as it was.
#include "engine/system/photoloader.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/folders.h"
#include "engine/system/photoexif.h"
#include "engine/system/photojpeg.h"
#include "photofixtures.h"

namespace fs = std::filesystem;
using namespace photofix;

namespace {

class PhotoLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = (fs::path(FABULA_TEST_OUT) / "photoloader" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name())
              .string();
    fs::remove_all(dir);
    fs::create_directories(dir + "/tmp");
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::optional<engine::RgbImage> load(const std::string& path, std::string* error = nullptr) {
    std::string why;
    auto img = engine::loadPhoto(path, engine::kPhotoMaxSide, &why);
    if (error) *error = why;
    EXPECT_TRUE(img || !why.empty()) << "a refusal gives its reason";
    return img;
  }
  std::string dir;
};

struct Orientation {
  int tag;
  bool png;
  bool bigEndian;
};

class EveryOrientation : public PhotoLoaderTest,
                         public ::testing::WithParamInterface<Orientation> {};

TEST_P(EveryOrientation, ComesOutUprightWithEachQuarterInItsPlace) {
  const auto [tag, isPng, bigEndian] = GetParam();
  const engine::RgbImage upright = quarters(64, 32);
  const engine::RgbImage stored = storedAs(upright, tag);
  const std::string file =
      isPng ? write("phone.png", png(stored, {.exif = exifBlock(tag, bigEndian, false)}))
            : write("phone.jpg", jpeg(stored, {.app1 = exifBlock(tag, bigEndian)}));
  auto img = load(file);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 64);
  EXPECT_EQ(img->height, 32);
  const auto got = quarterColours(*img);
  const std::array<Rgb, 4> want = {kRed, kGreen, kBlue, kYellow};
  for (int q = 0; q < 4; ++q) EXPECT_TRUE(near(got[q], want[q])) << "quarter " << q;

  // The saved photo is upright in its pixels, so it needs no orientation of its own.
  const std::string saved = dir + "/tmp/custom.jpg";
  std::string error;
  ASSERT_TRUE(engine::preparePhoto(file, saved, &error)) << error;
  auto again = load(saved);
  ASSERT_TRUE(again);
  EXPECT_EQ(std::make_pair(again->width, again->height), std::make_pair(64, 32));
  EXPECT_TRUE(near(quarterColours(*again)[1], kGreen));
}

INSTANTIATE_TEST_SUITE_P(
    Tags, EveryOrientation,
    ::testing::Values(Orientation{1, false, false}, Orientation{2, false, true},
                      Orientation{3, false, false}, Orientation{4, false, true},
                      Orientation{5, false, false}, Orientation{6, false, true},
                      Orientation{7, false, false}, Orientation{8, false, true},
                      Orientation{6, false, false}, Orientation{8, false, false},
                      Orientation{3, true, true}, Orientation{6, true, false},
                      Orientation{8, true, true}),
    [](const auto& info) {
      return std::string(info.param.png ? "png" : "jpeg") + std::to_string(info.param.tag) +
             (info.param.bigEndian ? "_motorola" : "_intel");
    });

TEST(PhotoExif, DamagedOrMissingOrientationReadsAsStored) {
  const std::string good = exifBlock(6, true);
  EXPECT_EQ(engine::exifOrientation(reinterpret_cast<const uint8_t*>(good.data()), good.size()), 6);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"out of range", exifBlock(9, false)}, {"zero", exifBlock(0, true)},
      {"cut short", good.substr(0, 20)},     {"no header", good.substr(6)},
      {"garbage", std::string(40, '\xFF')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        engine::exifOrientation(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
        1)
        << c.what;
}

TEST_F(PhotoLoaderTest, LargePhotosAreDecodedSmallerKeepingShapeAndPlaces) {
  struct Case {
    const char* name;
    std::string bytes;
    int w, h;
  } cases[] = {
      {"camera.jpg", jpeg(quarters(4096, 3072), {.quality = 80}), 2048, 1536},
      {"progressive.jpg", jpeg(quarters(2400, 3200), {.quality = 80, .progressive = true}), 1536,
       2048},
      {"wide.png", png(quarters(2500, 1000)), 2048, 819},
      {"small.jpg", jpeg(quarters(300, 200)), 300, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto img = load(write(c.name, c.bytes));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, c.w);
    EXPECT_EQ(img->height, c.h);
    const auto got = quarterColours(*img);
    EXPECT_TRUE(near(got[0], kRed) && near(got[1], kGreen) && near(got[2], kBlue) &&
                near(got[3], kYellow));
  }
}

TEST_F(PhotoLoaderTest, TheDecoderShrinksWhileDecoding) {
  // Asked for a quarter of the size, the JPEG decoder itself gives it, scaled in its eighths.
  const std::string bytes = jpeg(quarters(1600, 1200));
  std::string error;
  auto d = engine::decodeJpegBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                   "camera.jpg", 400, &error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(std::make_pair(d->image.width, d->image.height), std::make_pair(400, 300));
}

TEST_F(PhotoLoaderTest, CmykJpegsKeepTheirColours) {
  for (bool adobe : {true, false}) {
    SCOPED_TRACE(adobe ? "adobe" : "plain");
    auto img = load(write("print.jpg", jpeg(quarters(64, 64), {.cmyk = true, .adobe = adobe})));
    ASSERT_TRUE(img);
    const auto got = quarterColours(*img);
    EXPECT_TRUE(near(got[0], kRed) && near(got[1], kGreen) && near(got[2], kBlue) &&
                near(got[3], kYellow))
        << int(got[0][0]) << "," << int(got[0][1]) << "," << int(got[0][2]);
  }
}

TEST_F(PhotoLoaderTest, TransparencyLiesOnWhite) {
  // Left third clear, middle third half clear, right third opaque; all red.
  engine::RgbImage red = engine::RgbImage::blank(60, 40);
  for (int i = 0; i < 60 * 40; ++i) std::copy(kRed.begin(), kRed.end(), red.pixels.data() + i * 3);
  std::vector<uint8_t> alpha(60 * 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) alpha[y * 60 + x] = x < 20 ? 0 : x < 40 ? 128 : 255;
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "plain");
    auto img = load(write("sticker.png", png(red, {.interlaced = interlaced, .alpha = alpha})));
    ASSERT_TRUE(img);
    EXPECT_TRUE(near(pixel(*img, 10, 20), {255, 255, 255}, 2));
    EXPECT_TRUE(near(pixel(*img, 30, 20), {237, 142, 142}, 2));
    EXPECT_TRUE(near(pixel(*img, 50, 20), kRed, 2));
  }
}

TEST_F(PhotoLoaderTest, OtherFormatsGoThroughTheSameChecks) {
  const std::string bmp = dir + "/scan.bmp";
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3000, 1500, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 30, 40, 220));
  SDL_SaveBMP(s, bmp.c_str());
  SDL_FreeSurface(s);
  auto img = load(bmp);
  ASSERT_TRUE(img);
  EXPECT_EQ(std::make_pair(img->width, img->height), std::make_pair(2048, 1024));
  EXPECT_TRUE(near(pixel(*img, 1000, 500), kBlue, 2));
}

// A real picture's header claiming another size, the rest left as it was.
std::string claimingSize(std::string bytes, int w, int h, bool isPng) {
  if (isPng) {
    for (int i = 0; i < 4; ++i) bytes[16 + i] = char((w >> (24 - 8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i) bytes[20 + i] = char((h >> (24 - 8 * i)) & 0xFF);
    return bytes;
  }
  const size_t sof = bytes.find("\xFF\xC0");
  bytes[sof + 5] = char(h >> 8), bytes[sof + 6] = char(h & 0xFF);
  bytes[sof + 7] = char(w >> 8), bytes[sof + 8] = char(w & 0xFF);
  return bytes;
}

// An uncompressed 24-bit BMP header of that size with no pixels behind it.
std::string bmpClaiming(int w, int h) {
  std::string b = "BM";
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
  };
  u32(54 + w * h * 3);  // the size it says it has
  u32(0);
  u32(54);  // pixels start here
  u32(40);
  u32(static_cast<uint32_t>(w));
  u32(static_cast<uint32_t>(h));
  b += std::string("\x01\0\x18\0", 4);  // one plane, 24 bits
  u32(0);                               // uncompressed
  return b + std::string(24, '\0');
}

// An extended WebP header claiming a canvas of 16,000 x 16,000.
std::string hugeWebp() {
  std::string b = "RIFF";
  b += std::string("\x40\0\0\0", 4) + "WEBPVP8X" + std::string("\x0a\0\0\0", 4);
  b += std::string(4, '\0');  // flags
  for (int side = 0; side < 2; ++side) {
    const int v = 16000 - 1;
    b += char(v & 0xFF), b += char((v >> 8) & 0xFF), b += char(v >> 16);
  }
  return b + std::string(40, '\0');
}

TEST_F(PhotoLoaderTest, BadFilesAreRefusedWithOneReasonAndTheOldPhotoStays) {
  const std::string target = dir + "/tmp/custom.jpg";
  std::ofstream(target) << "OLD PHOTO";
  const std::string photo = jpeg(quarters(200, 300));
  const std::string sticker = png(quarters(200, 300));
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"notes.txt", "Dear diary, today I drew a dragon.", "not a picture"},
      {"drawing.svg", "<svg xmlns='http://www.w3.org/2000/svg'><circle r='9'/></svg>",
       "not a picture"},
      {"empty.jpg", "", "is empty"},
      {"cut.jpg", photo.substr(0, photo.size() * 6 / 10), "cut short"},
      {"header-only.jpg", photo.substr(0, 120), "JPEG"},
      {"cut.png", sticker.substr(0, sticker.size() / 2), "damaged"},
      {"signature.png", sticker.substr(0, 8) + std::string(200, 'x'), "PNG"},
      {"strip.png", png(quarters(1, 10000)), "strip"},
      {"tall-strip.jpg", jpeg(quarters(40, 2000)), "strip"},
      // Headers claiming 20,000 x 20,000 with a few bytes behind: refused from the header, as
      // decoding would have ended in "damaged" or "cut short" instead.
      {"huge.jpg", claimingSize(photo, 20000, 20000, false), "larger than"},
      {"huge.png", claimingSize(sticker, 20000, 20000, true), "larger than"},
      {"huge.webp", hugeWebp(), "larger than"},
      {"cut.bmp", bmpClaiming(4000, 3000), "cut short"},
      // An EXIF chunk claiming a gigabyte right after the header: refused before any room is made.
      {"big-exif.png",
       sticker.substr(0, 33) + std::string("\x40\0\0\0eXIf", 8) + sticker.substr(33),
       "claiming 1073741824 bytes"},
      // No photo formats: animations and scans give their sizes where no header check looks.
      {"funny.gif", std::string("GIF89a\x10\x00\x10\x00\x80\x00\x00", 13) + std::string(40, '\0'),
       "not a picture"},
      {"scan.tif", std::string("II*\0\x08\0\0\0", 8) + std::string(40, '\0'), "not a picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(engine::preparePhoto(write(c.name, c.bytes), target, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(engine::readFile(target), "OLD PHOTO");
  }
  std::string error;
  EXPECT_FALSE(engine::preparePhoto(dir + "/missing.jpg", target, &error));
  EXPECT_FALSE(engine::preparePhoto(dir, target, &error)) << "a folder";
  EXPECT_NE(error.find("directory"), std::string::npos) << error;

  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir + "/tmp")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"custom.jpg"}) << "no half-written files";

  // A good photo then replaces it.
  ASSERT_TRUE(engine::preparePhoto(write("good.jpg", photo), target, &error)) << error;
  auto img = load(target);
  ASSERT_TRUE(img);
  EXPECT_EQ(std::make_pair(img->width, img->height), std::make_pair(200, 300));
}

TEST(PhotoPixels, ShrinkingAveragesWhatEachPixelCovers) {
  struct Case {
    int inW, inH, outW, outH;
    std::vector<uint8_t> in;  // red channel only; green and blue follow it
    std::vector<uint8_t> out;
  } cases[] = {
      {4, 1, 2, 1, {0, 100, 200, 40}, {50, 120}},
      {3, 1, 2, 1, {0, 90, 180}, {30, 150}},
      {1, 3, 1, 2, {0, 90, 180}, {30, 150}},
      {2, 2, 1, 1, {10, 20, 30, 40}, {25}},
      {3, 3, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      // The middle output pixel covers 5/3 input pixels, a whole one of them bright.
      {5, 1, 3, 1, {0, 0, 250, 0, 0}, {0, 150, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.inW) + "x" + std::to_string(c.inH) + " to " +
                 std::to_string(c.outW) + "x" + std::to_string(c.outH));
    engine::RowShrinker shrink(c.inW, c.inH, c.outW, c.outH);
    std::vector<uint8_t> row(static_cast<size_t>(c.inW) * 3);
    for (int y = 0; y < c.inH; ++y) {
      for (int x = 0; x < c.inW; ++x)
        row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = c.in[y * c.inW + x];
      shrink.addRow(row.data());
    }
    ASSERT_TRUE(shrink.complete());
    const engine::RgbImage out = shrink.take();
    ASSERT_EQ(out.width, c.outW);
    ASSERT_EQ(out.height, c.outH);
    for (int i = 0; i < c.outW * c.outH; ++i) {
      EXPECT_NEAR(out.pixels[i * 3], c.out[i], 1) << "pixel " << i;
      EXPECT_EQ(out.pixels[i * 3], out.pixels[i * 3 + 2]);
    }
  }
}

TEST(PhotoPixels, FittingKeepsTheShapeAndNeverEnlarges) {
  struct Case {
    int w, h, maxSide;
    engine::PixelSize want;
  } cases[] = {
      {6000, 4000, 2048, {2048, 1365}}, {4000, 6000, 2048, {1365, 2048}},
      {300, 200, 2048, {300, 200}},     {2048, 2048, 2048, {2048, 2048}},
      {8192, 1, 2048, {2048, 1}},       {5000, 3000, 0, {5000, 3000}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(engine::fitWithin(c.w, c.h, c.maxSide), c.want) << c.w << "x" << c.h;
}

}  // namespace
