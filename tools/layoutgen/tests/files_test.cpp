// The written files: every name and size the app looks for, PNGs that a standard
// decoder reads back pixel for pixel, committed assets that match the generator, and a
// clear line (not a crash) when the output folder cannot be made.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/util/xmlparser.h"
#include "generate.h"
#include "layout.h"
#include "png.h"
#include "rng.h"

namespace layoutgen {
namespace {

namespace fs = std::filesystem;

// Checks the encoder and the generator by what they produce, reading it back with SDL_image and
// the app's XML parser. readBytes loads a file, giving no bytes if it cannot be opened, and decode
// turns PNG bytes into RGBA. The Written suite runs generateAll once into a temporary folder; its
// tests only read that folder, after asserting ok(). The other two tests stand alone: one
// round-trips pixels in memory, the other blocks the output folder.
std::vector<std::uint8_t> readBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Decodes with SDL_image into tightly packed RGBA bytes.
struct Decoded {
  // Both stay 0 when decoding fails, which the callers' size checks then report.
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
};
Decoded decode(const std::vector<std::uint8_t>& bytes) {
  Decoded d;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 hands rw over: SDL_image closes it, even when loading fails.
  SDL_Surface* s = IMG_Load_RW(rw, 1);
  if (!s) return d;
  SDL_Surface* c =
      SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);  // R, G, B, A in memory
  SDL_FreeSurface(s);
  if (!c) return d;
  d.w = c->w;
  d.h = c->h;
  // Surface rows may be padded to pitch bytes, so each row is copied separately, w × 4 bytes at a
  // time.
  for (int y = 0; y < c->h; ++y) {
    const auto* row =
        static_cast<const std::uint8_t*>(c->pixels) + static_cast<std::size_t>(y) * c->pitch;
    d.rgba.insert(d.rgba.end(), row, row + c->w * 4);
  }
  SDL_FreeSurface(c);
  return d;
}

TEST(Png, GreyAndRgbaReadBackExactly) {
  // A fixed seed keeps the noise, and so any failure, repeatable.
  Rng rng(3);
  struct Case {
    int w, h;
    PngKind kind;
  };
  // Odd sizes, and a single pixel that has neither a left nor an upper neighbour to predict from.
  for (Case c :
       {Case{37, 23, PngKind::Grey}, Case{1, 1, PngKind::Grey}, Case{19, 7, PngKind::Rgba}}) {
    int ch = static_cast<int>(c.kind);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(c.w) * c.h * ch);
    // Smooth ramps and noise, so every row filter gets chosen somewhere.
    for (std::size_t i = 0; i < px.size(); ++i)
      px[i] = static_cast<std::uint8_t>(i % 3 == 0 ? rng.next() : i * 7);
    Decoded d = decode(encodePng(c.w, c.h, c.kind, px));
    ASSERT_EQ(d.w, c.w);
    ASSERT_EQ(d.h, c.h);
    for (int i = 0; i < c.w * c.h; ++i)
      for (int k = 0; k < 4; ++k) {
        // Grey comes back as three equal colour channels with full alpha.
        int want = c.kind == PngKind::Grey ? (k < 3 ? px[i] : 255)
                                           : px[static_cast<std::size_t>(i) * 4 + k];
        ASSERT_EQ(d.rgba[static_cast<std::size_t>(i) * 4 + k], want)
            << "pixel " << i << " channel " << k;
      }
  }
}

// dir() and ok() are static because the suite-wide setup has no test object, yet must share its
// results with the tests. A failed run prints its log once and then stops each test at its first
// assertion.
class Written : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One folder per process: ctest runs each test of this suite in its own process at once.
    dir() = fs::path(FABULA_TEST_OUT) / ("puzzle-" + std::to_string(getpid()));
    // A process number can recur, so leftovers of an earlier run are cleared first.
    fs::remove_all(dir());
    std::ostringstream log;
    ok() = generateAll(dir().string(), kDefaultSeed, log);
    if (!ok()) std::cerr << log.str();
  }
  static void TearDownTestSuite() { fs::remove_all(dir()); }
  static fs::path& dir() {
    static fs::path d;
    return d;
  }
  static bool& ok() {
    static bool b = false;
    return b;
  }
};

// Takes the outline's name and the piece sizes from the layout file, then measures the images
// against them, so the text and the pictures must agree.
TEST_F(Written, EveryFileTheBoardAsksForHasTheRightSize) {
  ASSERT_TRUE(ok());
  int masks = 0;
  for (LevelSize level : kLevels) {
    std::string size = std::to_string(level.columns) + "x" + std::to_string(level.rows);
    fs::path layoutFile = dir() / "layouts" / ("layout" + size + ".xml");
    std::vector<std::uint8_t> text = readBytes(layoutFile);
    fabula::XmlParseResult doc =
        fabula::XMLParser::newParser().ParseXmlText(std::string(text.begin(), text.end()));
    ASSERT_TRUE(doc) << layoutFile << ": " << doc.error;
    const fabula::XmlNode& puzzle = *doc.document->first("layout")->first("puzzle");

    std::string outline = puzzle.first("outlines")->value().value_or("");
    Decoded o = decode(readBytes(dir() / "layouts" / outline));
    EXPECT_EQ(o.w, 679);
    EXPECT_EQ(o.h, 960);
    std::string twice = outline.substr(0, outline.size() - 4) + "@2x.png";
    Decoded o2 = decode(readBytes(dir() / "layouts" / twice));
    EXPECT_EQ(o2.w, 2 * 679);
    EXPECT_EQ(o2.h, 2 * 960);

    fabula::XmlGroup items = (*puzzle.first("pieces"))["item"];
    const int n = level.columns * level.rows;
    ASSERT_EQ(static_cast<int>(items.size()), n);
    for (int i = 1; i <= n; ++i, ++masks) {
      // Mask i is laid centred on piece i at one pixel per unit: same size as item N − i + 1.
      fs::path file = dir() / "masks" / size / ("mask" + std::to_string(i) + ".png");
      Decoded m = decode(readBytes(file));
      ASSERT_GT(m.w, 0) << file;
      // items counts from 0, so item N − i + 1 sits at n − i: with four pieces, mask 1 is compared
      // with items[3], the last one.
      EXPECT_EQ(m.w, std::stoi(*items[n - i]->attr("@width"))) << file;
      EXPECT_EQ(m.h, std::stoi(*items[n - i]->attr("@height"))) << file;
    }
    EXPECT_FALSE(fs::exists(dir() / "masks" / size / ("mask" + std::to_string(n + 1) + ".png")));
  }
  // 4 + 9 + 16 + 24 + 35 pieces over the five levels.
  EXPECT_EQ(masks, 88);
  // Nothing half-written is left behind.
  for (const auto& entry : fs::recursive_directory_iterator(dir()))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST_F(Written, CommittedAssetsMatchTheGenerator) {
  ASSERT_TRUE(ok());
  fs::path assets = fs::path(FABULA_SOURCE_DIR) / "assets" / "resource" / "puzzle";
  if (!fs::exists(assets / "layouts" / "layout2x2.xml")) GTEST_SKIP() << "no committed layouts yet";
  int compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir())) {
    if (!entry.is_regular_file()) continue;
    fs::path rel = fs::relative(entry.path(), dir());
    // A file absent from the assets reads as empty and so shows up as a difference.
    EXPECT_EQ(readBytes(entry.path()), readBytes(assets / rel))
        << rel << " differs: run tools/layoutgen (see its README) and commit the result";
    ++compared;
  }
  // Five layouts, two outlines per level and 88 masks. The count keeps the test from passing when
  // the loop found too few files.
  EXPECT_EQ(compared, 5 + 10 + 88);
}

// Puts a plain file where a parent folder is needed, which defeats folder creation whatever rights
// the user has.
TEST(Generate, UnwritableFolderGivesOneClearLine) {
  fs::path blocker = fs::path(FABULA_TEST_OUT) / "not-a-folder";
  fs::create_directories(blocker.parent_path());
  // The temporary stream closes at the end of this statement, so the file is in place before
  // generation starts.
  std::ofstream(blocker) << "a file where a folder should go";
  std::ostringstream log;
  EXPECT_FALSE(generateAll((blocker / "puzzle").string(), kDefaultSeed, log));
  std::string text = log.str();
  EXPECT_NE(text.find("cannot create folder"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

}  // namespace
}  // namespace layoutgen
