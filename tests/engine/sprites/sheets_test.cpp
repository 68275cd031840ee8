// Image sheets from our own small fixtures and from other projects' frame data (the shared
// corpus, when it is there): every sheet loads, and every frame of the ones with pictures
// draws the same pixels as its source (trimmed frames at their offset, rotated frames turned
// back). Missing and broken files give one line.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/display/imagesheet.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/runtime/runtime.h"
#include "engine/sprites/sprite.h"
#include "support/corpus.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
SpriteSequence frames(int start, int count) {
  SpriteSequence q;
  q.name = "frames";
  q.start = start;
  q.count = count;
  return q;
}
const std::string kSheets = testcorpus::dir("spritesheets");
const std::string kFixtures = std::string(FABULA_SOURCE_DIR) + "/tests/engine/sprites/fixtures";

struct Px {
  int r = 0, g = 0, b = 0, a = 0;
};

// Reads a picture file as ARGB8888 pixels.
struct Picture {
  int w = 0, h = 0;
  std::vector<Uint32> px;
  explicit Picture(const std::string& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    w = s->w;
    h = s->h;
    px.resize(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      memcpy(&px[size_t(y) * w], static_cast<uint8_t*>(s->pixels) + y * s->pitch, w * 4);
    SDL_FreeSurface(s);
  }
  Px at(int x, int y) const {
    const Uint32 v = px[size_t(y) * w + x];
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), int(v >> 24)};
  }
};

// Copies a picture into `dir` as s.png and writes s@2x.png, twice its size, beside it.
void besideItsDoubleSize(const std::string& picture, const fs::path& dir) {
  fs::copy_file(picture, dir / "s.png", fs::copy_options::overwrite_existing);
  SDL_Surface* src = IMG_Load((dir / "s.png").c_str());
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(src, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_Surface* big =
      SDL_CreateRGBSurfaceWithFormat(0, conv->w * 2, conv->h * 2, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_BlitScaled(conv, nullptr, big, nullptr);
  IMG_SavePNG(big, (dir / "s@2x.png").c_str());
  SDL_FreeSurface(src);
  SDL_FreeSurface(conv);
  SDL_FreeSurface(big);
}

size_t framesInFile(const std::string& path) {
  std::ifstream in(path);
  auto j = nlohmann::json::parse(in);
  return j["frames"].size();
}

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRuntime();
    textures().setPixelScale(1);
    r = Renderer::createHeadless(300, 300);
    ASSERT_TRUE(r);
    r->setClearColor({0, 0, 0, 1});
    root = Group::create();
    setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override { setLogSink(nullptr); }

  Px at(int x, int y) {
    const auto one = r->readPixels({x, y, 1, 1});
    const uint32_t v = one.empty() ? 0 : one[0];
    return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), int(v >> 24)};
  }

  // Draws `index` of the sheet at one device pixel per frame-data pixel, top-left at (0,0),
  // and returns how many pixels of its source box differ from what `expected` says.
  template <class Expected>
  int mismatches(const ImageSheetPtr& sheet, int index, Expected expected, std::string* first) {
    const SheetFrame* f = sheet->frame(index);
    root = Group::create();
    auto s = Sprite::create(sheet, {frames(index, 1)});
    s->setAnchor(0, 0);
    root->insert(s);
    r->setView(sheet->scale(), 0, 0);
    r->drawTree(*root);
    const int w = int(std::lround(f->sourceW * sheet->scale())),
              h = int(std::lround(f->sourceH * sheet->scale()));
    int bad = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Px want = expected(x, y), got = at(x, y);
        // Drawn over opaque black: colour times alpha.
        const int er = want.r * want.a / 255, eg = want.g * want.a / 255,
                  eb = want.b * want.a / 255;
        if (std::abs(got.r - er) > 3 || std::abs(got.g - eg) > 3 || std::abs(got.b - eb) > 3) {
          if (!bad && first)
            *first = f->name + " at " + std::to_string(x) + "," + std::to_string(y) + ": got " +
                     std::to_string(got.r) + "," + std::to_string(got.g) + "," +
                     std::to_string(got.b) + " want " + std::to_string(er) + "," +
                     std::to_string(eg) + "," + std::to_string(eb);
          ++bad;
        }
      }
    return bad;
  }

  // Every sheet of a folder loads with all its frames; pictures that were not shipped with
  // their frame data give one line and a sheet that draws nothing. Notes which had a picture.
  void loadEverySheetIn(const fs::path& dir, std::map<std::string, bool>& pictureThere) {
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().extension() != ".json") continue;
      SCOPED_TRACE(e.path().string());
      lines.clear();
      auto sheet = ImageSheet::load(e.path().string());
      ASSERT_TRUE(sheet);
      EXPECT_EQ(sheet->frameCount(), framesInFile(e.path().string()));
      pictureThere[e.path().filename().string()] = sheet->texture() != nullptr;
      if (sheet->texture()) {
        EXPECT_TRUE(lines.empty()) << lines.front();
        for (size_t i = 1; i <= sheet->frameCount(); ++i) EXPECT_TRUE(sheet->frame(int(i))->valid);
      } else {
        EXPECT_EQ(lines.size(), 1u);
        root = Group::create();
        root->insert(Sprite::create(sheet));
        r->drawTree(*root);  // draws nothing, and does not crash
      }
    }
  }

  std::unique_ptr<Renderer> r;
  GroupPtr root;
  std::vector<std::string> lines;
};

}  // namespace

TEST_F(SheetTest, EveryFixtureSheetLoads) {
  std::map<std::string, bool> pictureThere;
  loadEverySheetIn(kFixtures, pictureThere);
  EXPECT_EQ(pictureThere, (std::map<std::string, bool>{{"shapes-array.json", true},
                                                       {"shapes-hash.json", true},
                                                       {"stars.json", true},
                                                       {"stars-2.json", false}}));
}

TEST_F(SheetTest, EveryCorpusSheetLoads) {
  SKIP_WITHOUT_CORPUS(kSheets);
  std::map<std::string, bool> pictureThere;
  for (const auto& dir : fs::directory_iterator(kSheets))
    if (dir.is_directory()) loadEverySheetIn(dir.path(), pictureThere);
  EXPECT_EQ(pictureThere.size(), 8u);
  EXPECT_TRUE(pictureThere["building1.json"]);
  EXPECT_FALSE(pictureThere["building1@2x.json"]);  // its picture is not in the corpus
  EXPECT_FALSE(pictureThere["sprite-sheet-trim.json"]);
  EXPECT_TRUE(pictureThere["ftp-array.json"]);
}

// A packer's array and hash output over the same input pictures (in input/ beside them),
// and more sheets of the same source whose frames are checked against their picture.
struct PackedSheets {
  const char* label;
  std::string root, dir, array, hash;
  std::vector<std::string> moreSheets;  // relative to root
  bool fromCorpus;
};

void PrintTo(const PackedSheets& p, std::ostream* os) { *os << p.label; }

class PackedSheetTest : public SheetTest, public ::testing::WithParamInterface<PackedSheets> {
 protected:
  void SetUp() override {
    if (GetParam().fromCorpus) SKIP_WITHOUT_CORPUS(GetParam().root);
    SheetTest::SetUp();
  }
  std::string dir() const { return GetParam().root + "/" + GetParam().dir; }
  std::string array() const { return dir() + "/" + GetParam().array; }
};

const PackedSheets kFixtureSheets{.label = "fixture",
                                  .root = kFixtures,
                                  .dir = ".",
                                  .array = "shapes-array.json",
                                  .hash = "shapes-hash.json",
                                  .moreSheets = {"stars.json"},
                                  .fromCorpus = false};
const PackedSheets kCorpusSheets{
    .label = "corpus",
    .root = kSheets,
    .dir = "free-tex-packer-generated",
    .array = "ftp-array.json",
    .hash = "ftp-hash.json",
    .moreSheets = {"pixijs-tests/building1.json", "pixijs-tests/multi-pack-0.json",
                   "pixijs-tests/spritesheet.json"},
    .fromCorpus = true};

INSTANTIATE_TEST_SUITE_P(Sources, PackedSheetTest, ::testing::Values(kFixtureSheets, kCorpusSheets),
                         [](const auto& info) { return std::string(info.param.label); });

// Each frame of each sheet with a picture matches its region of the picture, turned back
// when the packer stored it rotated, and is transparent where it was trimmed away.
TEST_P(PackedSheetTest, FramesDrawTheirSourcePixels) {
  const PackedSheets& p = GetParam();
  std::vector<std::string> names = p.moreSheets;
  names.push_back(p.dir + "/" + p.array);
  names.push_back(p.dir + "/" + p.hash);
  for (const std::string& name : names) {
    const std::string path = p.root + "/" + name;
    auto sheet = ImageSheet::load(path);
    ASSERT_TRUE(sheet && sheet->texture()) << name;
    std::ifstream in(path);
    auto data = nlohmann::ordered_json::parse(in);
    const Picture pic(fs::path(path).parent_path() / data["meta"]["image"].get<std::string>());
    ASSERT_GT(pic.w, 0);
    int index = 0;
    auto check = [&](const nlohmann::ordered_json& f) {
      ++index;
      const int fx = f["frame"]["x"], fy = f["frame"]["y"], fw = f["frame"]["w"],
                fh = f["frame"]["h"];
      const int ox = f["spriteSourceSize"]["x"], oy = f["spriteSourceSize"]["y"];
      const bool rotated = f["rotated"];
      auto expected = [&](int x, int y) -> Px {
        const int u = x - ox, v = y - oy;
        if (u < 0 || v < 0 || u >= fw || v >= fh) return {0, 0, 0, 0};
        // Stored turned clockwise: the frame's top row is the region's right column.
        return rotated ? pic.at(fx + fh - 1 - v, fy + u) : pic.at(fx + u, fy + v);
      };
      std::string first;
      EXPECT_EQ(mismatches(sheet, index, expected, &first), 0) << name << ": " << first;
    };
    if (data["frames"].is_array()) {
      for (const auto& f : data["frames"]) check(f);
    } else {
      for (const auto& [k, f] : data["frames"].items()) check(f);
    }
    EXPECT_EQ(index, int(sheet->frameCount()));
  }
}

// The packer's inputs are beside its output: each frame drawn at its source size is the
// input picture itself (this also pins the direction of rotation and the trim offset).
TEST_P(PackedSheetTest, PackedFramesEqualThePackersInputs) {
  const std::string dir = this->dir();
  for (const std::string& format : {GetParam().array, GetParam().hash}) {
    auto sheet = ImageSheet::load(dir + "/" + format);
    ASSERT_TRUE(sheet);
    for (const char* input : {"tall.png", "wide.png", "square.png", "star_trimmed.png"}) {
      const int index = sheet->frameIndex(input);
      ASSERT_GT(index, 0) << input;
      const Picture pic(dir + "/input/" + input);
      ASSERT_GT(pic.w, 0);
      EXPECT_EQ(sheet->frame(index)->sourceW, pic.w);
      EXPECT_EQ(sheet->frame(index)->sourceH, pic.h);
      std::string first;
      EXPECT_EQ(mismatches(
                    sheet, index, [&](int x, int y) { return pic.at(x, y); }, &first),
                0)
          << format << ": " << first;
    }
  }
  // tall.png is red in its top three rows: drawn upright, red is on top.
  auto sheet = ImageSheet::load(array());
  auto s = Sprite::create(sheet, {frames(sheet->frameIndex("tall.png"), 1)});
  s->setAnchor(0, 0);
  s->setPosition(100, 100);
  root = Group::create();
  root->insert(s);
  r->setView(1, 0, 0);
  r->drawTree(*root);
  EXPECT_GT(at(105, 101).r, 200);
  EXPECT_LT(at(105, 101).g, 60);
  EXPECT_GT(at(105, 150).g, 100);
  EXPECT_LT(at(105, 150).r, 60);
}

// meta.scale as a number or a text; an "@2x" picture chosen by the cache keeps the sizes.
TEST_F(SheetTest, ScaleAndDensity) {
  SKIP_WITHOUT_CORPUS(kSheets);
  auto half = ImageSheet::load(kSheets + "/pixijs-tests/building1.json");
  ASSERT_TRUE(half);
  EXPECT_FLOAT_EQ(half->scale(), 0.5f);
  const SheetFrame* star1 = half->frame(half->frameIndex("star1.png"));
  EXPECT_FLOAT_EQ(star1->sourceW, 64);  // 32 frame-data pixels at half a pixel per unit
  EXPECT_TRUE(star1->rotated);
  EXPECT_FLOAT_EQ(star1->rw, 29);  // stored as h × w
  EXPECT_FLOAT_EQ(star1->rh, 28);
  EXPECT_EQ(half->animation("star").size(), 4u);

  // The same frame data with a picture twice as large: regions double, sizes stay.
  const fs::path dir = fs::path(FABULA_TEST_OUT) / "sheet_density";
  fs::create_directories(dir);
  besideItsDoubleSize(kSheets + "/pixijs-tests/spritesheet.png", dir);
  std::ifstream in(kSheets + "/pixijs-tests/spritesheet.json");
  auto data = nlohmann::json::parse(in);
  textures().setPixelScale(2);
  auto dense = ImageSheet::fromJsonText(data.dump(), (dir / "s.png").string());
  textures().setPixelScale(1);
  ASSERT_TRUE(dense && dense->texture());
  EXPECT_EQ(dense->texture()->pixelWidth(), 268);
  const SheetFrame* bunny = dense->frame(dense->frameIndex("bunny.png"));
  EXPECT_FLOAT_EQ(bunny->rx, 254);
  EXPECT_FLOAT_EQ(bunny->rw, 14);
  EXPECT_FLOAT_EQ(bunny->sourceW, 7);
}

TEST_F(SheetTest, MultiPackSheetsLoadOneByOne) {
  SKIP_WITHOUT_CORPUS(kSheets);
  auto packs = ImageSheet::loadMultiPack(kSheets + "/pixijs-tests/multi-pack-0.json");
  ASSERT_EQ(packs.size(), 2u);  // each names the other; both read once
  EXPECT_EQ(packs[0]->frameCount(), 4u);
  EXPECT_EQ(packs[1]->frameIndex("goldmine_10_5.png"), 1);
  EXPECT_FALSE(packs[1]->texture());  // multi-pack-1.png is not in the corpus
  EXPECT_EQ(lines.size(), 1u);
}

// Our sheet at half a frame-data pixel per unit (meta.scale as a text): content sizes and
// the trim offset double, the regions in the picture stay.
TEST_F(SheetTest, ScaleAsTextAndADenserPictureOfOurSheet) {
  std::ifstream in(kFixtures + "/shapes-hash.json");
  auto data = nlohmann::ordered_json::parse(in);
  data["meta"]["scale"] = "0.5";
  auto half = ImageSheet::fromJsonText(data.dump(), kFixtures + "/shapes.png");
  ASSERT_TRUE(half && half->texture());
  EXPECT_FLOAT_EQ(half->scale(), 0.5f);
  const SheetFrame* star = half->frame(half->frameIndex("star_trimmed.png"));
  ASSERT_TRUE(star);
  EXPECT_TRUE(star->rotated);
  EXPECT_FLOAT_EQ(star->sourceW, 48);
  EXPECT_FLOAT_EQ(star->trimX, 10);
  EXPECT_FLOAT_EQ(star->trimW, 28);
  EXPECT_FLOAT_EQ(star->rw, 12);  // stored as h × w
  EXPECT_FLOAT_EQ(star->rh, 14);

  // The same frame data with a picture twice as large beside it: regions double, sizes stay.
  const fs::path dir = fs::path(FABULA_TEST_OUT) / "sheet_density_fixture";
  fs::create_directories(dir);
  besideItsDoubleSize(kFixtures + "/shapes.png", dir);
  data["meta"]["scale"] = 1;
  textures().setPixelScale(2);
  auto dense = ImageSheet::fromJsonText(data.dump(), (dir / "s.png").string());
  textures().setPixelScale(1);
  ASSERT_TRUE(dense && dense->texture());
  EXPECT_EQ(dense->texture()->pixelWidth(), 128);
  const SheetFrame* square = dense->frame(dense->frameIndex("square.png"));
  EXPECT_FLOAT_EQ(square->rx, 84);
  EXPECT_FLOAT_EQ(square->rw, 32);
  EXPECT_FLOAT_EQ(square->sourceW, 16);
}

// Two packs that name each other: each is read once; the second's picture is missing.
TEST_F(SheetTest, MultiPackFixtureLoadsOneByOne) {
  auto packs = ImageSheet::loadMultiPack(kFixtures + "/stars.json");
  ASSERT_EQ(packs.size(), 2u);
  EXPECT_EQ(packs[0]->frameCount(), 4u);
  EXPECT_EQ(packs[0]->animation("star"),
            (std::vector<std::string>{"star1.png", "star2.png", "star3.png", "star4.png"}));
  EXPECT_EQ(packs[1]->frameIndex("star5.png"), 1);
  EXPECT_FALSE(packs[1]->texture());
  EXPECT_EQ(lines.size(), 1u);
}

// Broken input: one line each, nothing crashes, frames that make no sense draw nothing.
TEST_F(SheetTest, BadFilesGiveOneLine) {
  const fs::path dir = fs::path(FABULA_TEST_OUT) / "sheet_bad";
  fs::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  const std::string good = kFixtures + "/shapes.png";  // narrower than 100 pixels
  struct Case {
    const char* what;
    std::string json, image;
    bool loads;
  } cases[] = {
      {"missing file", (dir / "nothing.json").string(), good, false},
      {"not JSON", write("corrupt.json", "{\"frames\": [ {\"frame\": "), good, false},
      {"no frames", write("noframes.json", "{\"meta\": {}}"), good, false},
      {"frames of the wrong type", write("badframes.json", "{\"frames\": 12}"), good, false},
      {"no picture named", write("noimage.json", "{\"frames\": []}"), "", false},
      {"missing picture",
       write("a.json", "{\"frames\": [{\"frame\": {\"x\":0,\"y\":0,\"w\":4,\"h\":4}}]}"),
       (dir / "none.png").string(), true},
      {"corrupt picture",
       write("b.json", "{\"frames\": [{\"frame\": {\"x\":0,\"y\":0,\"w\":4,\"h\":4}}]}"),
       write("corrupt.png", "\x89PNG\r\n\x1a\n garbage"), true},
      {"frame outside the picture and one without a rectangle",
       write("c.json",
             "{\"frames\": [{\"frame\": {\"x\":60,\"y\":0,\"w\":40,\"h\":4}}, {\"rotated\": true},"
             " {\"frame\": {\"x\":0,\"y\":0,\"w\":4,\"h\":4}}]}"),
       good, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    auto sheet = ImageSheet::load(c.json, c.image);
    EXPECT_EQ(sheet != nullptr, c.loads);
    EXPECT_EQ(lines.size(), 1u);
    if (sheet) {
      auto s = Sprite::create(sheet, {frames(1, int(sheet->frameCount()))});
      root = Group::create();
      root->insert(s);
      for (int i = 1; i <= 4; ++i) {
        s->setFrame(i);
        r->drawTree(*root);
      }
    }
  }
  auto sheet = ImageSheet::load(dir / "c.json", good);
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->frame(1)->valid);
  EXPECT_FALSE(sheet->frame(2)->valid);
  EXPECT_TRUE(sheet->frame(3)->valid);  // indices of later frames stay as written
  EXPECT_EQ(sheet->frame(4), nullptr);
}

// A sprite fades and blends like any display object: half alpha over black halves the
// colour, additive blending adds it to what lies below.
TEST_P(PackedSheetTest, AlphaAndBlendModeApply) {
  const std::string dir = this->dir();
  auto sheet = ImageSheet::load(array());
  ASSERT_TRUE(sheet);
  const Picture square(dir + "/input/square.png");
  const Px src = square.at(10, 10);
  ASSERT_EQ(src.a, 255);
  auto s = Sprite::create(sheet, {frames(sheet->frameIndex("square.png"), 1)});
  s->setAnchor(0, 0);
  s->setPosition(50, 50);
  root->insert(s);
  r->setView(1, 0, 0);
  s->setAlpha(0.5f);
  r->drawTree(*root);
  EXPECT_NEAR(at(60, 60).r, src.r / 2, 2);
  EXPECT_NEAR(at(60, 60).g, src.g / 2, 2);
  s->setAlpha(1);
  s->setBlendMode(BlendMode::Add);
  r->setClearColor({0.5f, 0.5f, 0.5f, 1});
  r->drawTree(*root);
  EXPECT_NEAR(at(60, 60).r, std::min(255, 128 + src.r), 2);
  EXPECT_NEAR(at(60, 60).b, std::min(255, 128 + src.b), 2);
  EXPECT_NEAR(at(45, 45).r, 128, 1);  // outside the sprite
}

// A frame stored rotated keeps its orientation however the sprite is turned, mirrored or
// skewed by a parent: the red top rows of tall.png land where the frame's top goes.
TEST_P(PackedSheetTest, RotatedFramesFollowTheSpritesTransform) {
  auto sheet = ImageSheet::load(array());
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(sheet->frame(sheet->frameIndex("tall.png"))->rotated);
  struct Case {
    const char* what;
    float rotation, xScale, yScale, parentXScale;
    int redX, redY, greenX, greenY;
  } cases[] = {
      {"upright", 0, 1, 1, 1, 150, 122, 150, 160},
      {"turned a quarter", 90, 1, 1, 1, 178, 150, 140, 150},
      {"turned half", 180, 1, 1, 1, 150, 178, 150, 140},
      {"upside down", 0, 1, -1, 1, 150, 178, 150, 140},
      {"mirrored and turned", 90, -1, 1, 1, 178, 150, 140, 150},
      {"skewed by its parent", 45, 1, 1, 2, 190, 130, 130, 160},
  };
  r->setView(1, 0, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    root = Group::create();
    auto parent = Group::create();
    parent->setPosition(150, 150);
    parent->setXScale(c.parentXScale);
    auto s = Sprite::create(sheet, {frames(sheet->frameIndex("tall.png"), 1)});
    s->setRotation(c.rotation);
    s->setScale(c.xScale, c.yScale);
    parent->insert(s);
    root->insert(parent);
    r->drawTree(*root);
    const Px red = at(c.redX, c.redY), green = at(c.greenX, c.greenY);
    EXPECT_GT(red.r, 150);
    EXPECT_LT(red.g, 100);
    EXPECT_GT(green.g, 100);
    EXPECT_LT(green.r, 100);
  }
}

// Frame numbers no picture can have (huge, infinite once cast, negative sizes) leave that
// frame unusable with a line naming the sheet and the field; the other frames still read.
TEST_F(SheetTest, ExtremeFrameNumbersLeaveTheFrameOutWithALine) {
  struct Case {
    const char* field;
    double value;
  } cases[] = {{"x", 1e300}, {"y", -3e9}, {"w", 1e10}, {"h", 2e22}, {"w", 7776482582}};
  for (const auto& c : cases) {
    nlohmann::ordered_json data = nlohmann::ordered_json::parse(
        R"({"frames":[{"filename":"a","frame":{"x":0,"y":0,"w":4,"h":4}},)"
        R"({"filename":"b","frame":{"x":4,"y":0,"w":4,"h":4}}]})");
    data["frames"][1]["frame"][c.field] = c.value;
    lines.clear();
    auto sheet = ImageSheet::fromJsonText(data.dump(), "", "bad.json");
    ASSERT_TRUE(sheet) << c.field;
    ASSERT_EQ(sheet->frameCount(), 2u);
    EXPECT_TRUE(sheet->frame(1)->valid) << c.field;
    EXPECT_FALSE(sheet->frame(2)->valid) << c.field;
    ASSERT_GE(lines.size(), 1u) << c.field;
    EXPECT_NE(lines[0].find("bad.json"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.field), std::string::npos) << lines[0];
  }
}
