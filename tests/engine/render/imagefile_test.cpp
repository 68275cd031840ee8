// Picture sizes read from file headers, and pictures too large to show refused before their
// pixels are decoded: by a single load, by a preload, and from bytes in memory.
#include "engine/render/imagefile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/folders.h"
#include "engine/render/internal/imagedecode.h"
#include "engine/render/texture.h"
#include "support/logcapture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Builds small picture files, some real and some only a header with a false size, and checks how
// the engine reads and limits their dimensions. Each test starts with outDir(), writes its files
// there, then passes the paths or the raw bytes to the code under test. outDir() empties the
// folder named after the running test, so it is called once, before anything is written, and only
// inside a test, since gtest has no current test elsewhere.
std::string outDir() {
  fs::path p = fs::path(FABULA_TEST_OUT) / "imagefile" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

// The caller owns the surface and releases it with SDL_FreeSurface.
SDL_Surface* plain(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, 0xff3366cc);
  return s;
}

// A file that cannot be read gives an empty string, the same as an empty file.
std::string bytesOf(const std::string& path) { return readFile(path).value_or(""); }
void writeBytes(const std::string& path, const std::string& bytes) {
  // Binary mode keeps the \r\n inside the PNG signature from being translated on Windows. The
  // temporary stream closes at the end of the statement, so the file is complete before the next
  // read.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The CRC-32 that PNG chunks carry, worked out bit by bit: it starts from all ones and is inverted
// at the end, so empty data gives 0.
uint32_t crc32(const std::string& data) {
  uint32_t c = 0xFFFFFFFFu;
  // Unsigned matters: a signed byte from 0x80 up would be sign-extended and disturb the upper 24
  // bits of c.
  for (unsigned char b : data) {
    c ^= b;
    // 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// Most significant byte first, as PNG stores its numbers: 23000 is 0x59D8 and becomes 00 00 59 D8.
std::string be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16 & 255), char(v >> 8 & 255), char(v & 255)};
}

// A PNG that is only its signature, a well-formed IHDR claiming this size, and IEND.
std::string pngHeaderOnly(uint32_t w, uint32_t h) {
  auto chunk = [](const std::string& type, const std::string& data) {
    // The length counts the data alone, while the checksum covers type and data but not the
    // length.
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc32(type + data));
  };
  // The explicit length is needed because the text holds zero bytes, at which a plain literal
  // would end. With it IHDR has its required 13 bytes: 8 bits a channel, RGBA, and three zero
  // method fields.
  const std::string ihdr = be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IEND", "");
}

// A real JPEG whose frame header is made to claim another size.
std::string jpegClaiming(const std::string& dir, int w, int h) {
  SDL_Surface* s = plain(40, 30);
  IMG_SaveJPG(s, (dir + "/real.jpg").c_str(), 80);
  SDL_FreeSurface(s);
  std::string b = bytesOf(dir + "/real.jpg");
  // FF C0 opens the frame header of a baseline JPEG. After the marker come two bytes of length and
  // one of precision, so the height is at offsets 5 and 6 and the width at 7 and 8.
  const size_t sof = b.find("\xFF\xC0");
  if (sof == std::string::npos || sof + 9 > b.size()) return {};
  b[sof + 5] = char(h >> 8), b[sof + 6] = char(h & 255), b[sof + 7] = char(w >> 8),
          b[sof + 8] = char(w & 255);
  return b;
}

TEST(ImageFile, HeaderSizesOfTheUsualFormats) {
  const std::string dir = outDir();
  // Width and height differ so that a reader swapping them is caught.
  SDL_Surface* s = plain(37, 21);
  IMG_SavePNG(s, (dir + "/a.png").c_str());
  IMG_SaveJPG(s, (dir + "/a.jpg").c_str(), 80);
  SDL_SaveBMP(s, (dir + "/a.bmp").c_str());
  SDL_FreeSurface(s);
  // GIF stores its size low byte first: 25 00 is 37 and 15 00 is 21. No picture data follows, so
  // the size can come only from the header.
  writeBytes(dir + "/a.gif", std::string("GIF89a\x25\x00\x15\x00", 10));
  writeBytes(dir + "/text.png", "not a picture at all, only words");
  writeBytes(dir + "/cut.png", std::string("\x89PNG\r\n\x1a\n", 8));
  // Ends inside the first segment, before any frame header that could give a size.
  writeBytes(dir + "/cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
  struct Case {
    const char* file;
    bool known;
  } cases[] = {{"a.png", true},     {"a.jpg", true},    {"a.bmp", true},    {"a.gif", true},
               {"text.png", false}, {"cut.png", false}, {"cut.jpg", false}, {"missing.png", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto size = imageFileSize(dir + "/" + c.file);
    ASSERT_EQ(size.has_value(), c.known);
    if (!size) continue;
    EXPECT_EQ(size->width, 37);
    EXPECT_EQ(size->height, 21);
  }
}

TEST(ImageFile, SizeLimits) {
  // Two limits are at work, one for a side and one for the area. 8193 × 1 fails on its side alone;
  // 8192 × 8192 has allowed sides but 67108864 pixels, while 8000 × 8000 = 64000000 still passes.
  struct Case {
    long long w, h;
    bool allowed;
  } cases[] = {{1, 1, true},       {8192, 1, true},      {8193, 1, false},    {1, 8193, false},
               {8000, 8000, true}, {8192, 7812, true},   {8192, 8192, false}, {0, 10, false},
               {10, -1, false},    {23000, 23000, false}};
  for (const auto& c : cases)
    EXPECT_EQ(isImageSizeAllowed(c.w, c.h), c.allowed) << c.w << " x " << c.h;
}

// Each claims far more pixels than any screen shows; the file is tiny, so only its header can
// tell. The line names the file and its size, and nothing is decoded (a header-only PNG would
// otherwise fail as unreadable instead).
TEST(ImageFile, HugePicturesAreRefusedBeforeDecodingWithOneLine) {
  const std::string dir = outDir();
  writeBytes(dir + "/huge.png", pngHeaderOnly(23000, 23000));
  writeBytes(dir + "/huge.jpg", jpegClaiming(dir, 23000, 23000));
  // This width does not fit a signed 32-bit int. The size expected below is the largest such int,
  // so the width must be capped and not wrap to a negative number.
  writeBytes(dir + "/wide.png", pngHeaderOnly(4000000000u, 2));
  SDL_Surface* wide = plain(9000, 2);  // decodable, but wider than any texture may be
  IMG_SavePNG(wide, (dir + "/long.png").c_str());
  SDL_FreeSurface(wide);
  struct Case {
    const char* file;
    const char* size;
  } cases[] = {{"huge.png", "23000 x 23000"},
               {"huge.jpg", "23000 x 23000"},
               {"wide.png", "2147483647 x 2"},
               {"long.png", "9000 x 2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir + "/" + c.file;
    LogCapture log;
    // The preload comes first to show that its silent refusal does not swallow the line the later
    // load must give.
    EXPECT_TRUE(textures().preload({path}).empty());
    EXPECT_TRUE(log.lines.empty()) << "a preload leaves the telling to the load";
    EXPECT_FALSE(textures().load(path));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(path), std::string::npos) << log.lines[0];
    EXPECT_NE(log.lines[0].find(c.size), std::string::npos) << log.lines[0];

    const std::string bytes = bytesOf(path);
    std::string error;
    // Bytes in memory have no path, so the refusal comes back through error, which must still give
    // the size.
    EXPECT_EQ(decodeImageBytes(bytes.data(), bytes.size(), "the photo", &error), nullptr);
    EXPECT_NE(error.find(c.size), std::string::npos) << error;
  }
}

// The other side of the 9000-wide case: exactly 8192 must load at full width and log nothing.
TEST(ImageFile, PicturesAtTheLimitStillLoad) {
  const std::string dir = outDir();
  SDL_Surface* s = plain(8192, 2);
  IMG_SavePNG(s, (dir + "/edge.png").c_str());
  SDL_FreeSurface(s);
  LogCapture log;
  auto t = textures().load(dir + "/edge.png");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->pixelWidth(), 8192);
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
