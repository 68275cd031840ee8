// Emitters from our own small descriptions and from other projects' (the shared corpus, when
// it is there): every emitter loads, runs and draws; the burst, radial and gravity emitters
// behave as their editors intend; stop lets the live particles finish; start again begins at
// the emitter's new place; blend modes; the embedded gzip+base64 texture; bad files give one
// line.
#include "engine/particles/emitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "support/corpus.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
const std::string kParticles = testcorpus::dir("particles");
const std::string kFixtures = std::string(FABULA_SOURCE_DIR) + "/tests/engine/particles/fixtures";

nlohmann::json readJson(const std::string& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

class EmitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRuntime();
    randomGenerator().seed(7);
    r = Renderer::createHeadless(320, 480);
    ASSERT_TRUE(r);
    root = Group::create();
    setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    setLogSink(nullptr);
    root.reset();
    resetRuntime();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) runtime().advanceFrame();
  }
  int litPixels() {
    r->drawTree(*root);
    const std::vector<uint32_t> px = r->readPixels();
    int lit = 0;
    for (uint32_t v : px) lit += (v & 0xffffff) != 0;
    return lit;
  }
  EmitterPtr place(const std::string& file, float x = 160, float y = 240) {
    auto e = Emitter::load(file);
    if (e) {
      e->setPosition(x, y);
      root->insert(e);
    }
    return e;
  }
  std::unique_ptr<Renderer> r;
  GroupPtr root;
  std::vector<std::string> lines;
};

std::vector<std::string> descriptionsIn(const std::string& root,
                                        const std::vector<std::string>& folders) {
  std::vector<std::string> out;
  for (const auto& d : folders)
    for (const auto& f : fs::directory_iterator(root + "/" + d))
      if (f.path().extension() == ".json") out.push_back(f.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// One source of descriptions and what its emitters are known to do.
struct EmitterSource {
  const char* label;
  bool fromCorpus;
  std::string root;
  std::vector<std::string> folders;  // every description in them loads, runs and draws
  size_t descriptions;
  // A burst: at most burstMost particles, more than burstFirstAtLeast alive after the first
  // frame, all gone burstFramesToEmpty frames later, flying out at burstSpeed units a second.
  std::string burst;
  size_t burstMost, burstFirstAtLeast;
  int burstFramesToEmpty;
  double burstSpeed;
  // A radial emitter pulling particles from radialMaxRadius to the centre over radialLife
  // seconds, more than radialAtLeast of them alive after 1.5 s.
  std::string radial;
  double radialMaxRadius, radialLife;
  size_t radialAtLeast;
  // A gravity emitter whose particles fall: their mean vertical speed (editor space) after
  // fallFrames frames is below fallMeanVyBelow.
  std::string falling;
  int fallFrames;
  double fallMeanVyBelow;
  // An emitter that fills at perSecond and loses nobody in its first two seconds.
  std::string steady;
  double perSecond;
  // An emitter to stop and start: more than aliveAtLeast alive after a second, the last gone
  // longestLifeFrames frames after the stop.
  std::string stoppable;
  size_t aliveAtLeast;
  int longestLifeFrames;
};

void PrintTo(const EmitterSource& s, std::ostream* os) { *os << s.label; }

class EmitterSourceTest : public EmitterTest, public ::testing::WithParamInterface<EmitterSource> {
 protected:
  void SetUp() override {
    if (GetParam().fromCorpus) SKIP_WITHOUT_CORPUS(GetParam().root);
    EmitterTest::SetUp();
  }
  std::string file(const std::string& name) const { return GetParam().root + "/" + name; }
};

}  // namespace

// Ours: a burst of 200 with lifespan 0 ± 0.8 s; a swirl born 120 units out, drawn in over 3 s
// at 600 / 3 a second; rain falling under gravity −900 with lives of 1.5 s.
const EmitterSource kFixtureSource{.label = "fixture",
                                   .fromCorpus = false,
                                   .root = kFixtures,
                                   .folders = {"."},
                                   .descriptions = 4,
                                   .burst = "pop.json",
                                   .burstMost = 200,
                                   .burstFirstAtLeast = 60,
                                   .burstFramesToEmpty = 24,
                                   .burstSpeed = 150,
                                   .radial = "swirl.json",
                                   .radialMaxRadius = 120,
                                   .radialLife = 3,
                                   .radialAtLeast = 250,
                                   .falling = "rain.json",
                                   .fallFrames = 30,
                                   .fallMeanVyBelow = -200,
                                   .steady = "swirl.json",
                                   .perSecond = 200,
                                   .stoppable = "rain.json",
                                   .aliveAtLeast = 30,
                                   .longestLifeFrames = 46};

// ExplodingRing: duration 0.01 s and lifespan 0 ± 1.12 s, 809 particles. SpookyPeas starts
// each particle at 192.63 units and pulls it in over its fixed 2 s life. Jellyfish falls
// under gravity −1400. Galaxy emits 934 / 4 a second. SmallSun's longest life is 1.06 s.
const EmitterSource kCorpusSource{.label = "corpus",
                                  .fromCorpus = true,
                                  .root = kParticles,
                                  .folders = {"cocos2d", "starling"},
                                  .descriptions = 10,
                                  .burst = "cocos2d/ExplodingRing.json",
                                  .burstMost = 809,
                                  .burstFirstAtLeast = 250,
                                  .burstFramesToEmpty = 33,
                                  .burstSpeed = 243.42,
                                  .radial = "cocos2d/SpookyPeas.json",
                                  .radialMaxRadius = 192.63,
                                  .radialLife = 2,
                                  .radialAtLeast = 300,
                                  .falling = "starling/jellyfish.json",
                                  .fallFrames = 15,
                                  .fallMeanVyBelow = -300,
                                  .steady = "cocos2d/Galaxy.json",
                                  .perSecond = 934.0 / 4,
                                  .stoppable = "cocos2d/SmallSun.json",
                                  .aliveAtLeast = 100,
                                  .longestLifeFrames = 35};

INSTANTIATE_TEST_SUITE_P(Sources, EmitterSourceTest,
                         ::testing::Values(kFixtureSource, kCorpusSource),
                         [](const auto& info) { return std::string(info.param.label); });

// Each description loads with its texture, runs three seconds without exceeding its
// particle budget, and draws something while particles live.
TEST_P(EmitterSourceTest, EveryEmitterLoadsRunsAndDraws) {
  const auto files = descriptionsIn(GetParam().root, GetParam().folders);
  ASSERT_EQ(files.size(), GetParam().descriptions);
  for (const auto& file : files) {
    SCOPED_TRACE(file);
    lines.clear();
    root = Group::create();
    auto e = place(file);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->texture());
    EXPECT_TRUE(lines.empty());
    const auto j = readJson(file);
    size_t most = 0;
    int drawnWithParticles = 0;
    for (int f = 0; f < 90; ++f) {
      frames(1);
      most = std::max(most, e->particleCount());
      if (f % 15 == 0 && e->particleCount() > 20) drawnWithParticles += litPixels() > 50;
    }
    EXPECT_LE(most, size_t(j["maxParticles"].get<double>()));
    EXPECT_GT(most, 0u);
    if (j["duration"].get<double>() < 0) {
      EXPECT_TRUE(e->isEmitting());  // forever
      EXPECT_GT(drawnWithParticles, 0);
    }
  }
}

// A lifespan of 0 with a variance: every particle leaves on the first frame, none follow,
// and the last is gone after the longest life.
TEST_P(EmitterSourceTest, BurstEmitsEverythingAtOnceThenNothing) {
  const EmitterSource& c = GetParam();
  auto e = place(file(c.burst));
  ASSERT_TRUE(e);
  frames(1);
  const size_t first = e->particleCount();
  EXPECT_GT(first, c.burstFirstAtLeast);  // the ones drawn with a life under one frame are gone
  EXPECT_LE(first, c.burstMost);
  EXPECT_FALSE(e->isEmitting());
  size_t last = first;
  for (int f = 0; f < c.burstFramesToEmpty; ++f) {
    frames(1);
    EXPECT_LE(e->particleCount(), last);  // never refilled
    last = e->particleCount();
  }
  frames(2);  // past the longest life
  EXPECT_EQ(e->particleCount(), 0u);
  // Particles fly outward from the centre at their speed.
  e->setPosition(160, 240);
  e->start();
  frames(9);  // 0.3 s
  double far = 0;
  for (const auto& p : e->particles()) {
    const Point q = e->particlePosition(p);
    far = std::max(far, std::hypot(q.x - 160.0, q.y - 240.0));
  }
  EXPECT_NEAR(far, c.burstSpeed * 0.3, 8);
}

// Radial emitters start each particle at the outer radius and pull it in to the centre over
// its fixed life, turning about the centre.
TEST_P(EmitterSourceTest, RadialParticlesCircleInTowardTheCentre) {
  const EmitterSource& c = GetParam();
  auto e = place(file(c.radial), 100, 200);
  ASSERT_TRUE(e);
  ASSERT_EQ(e->config().type, EmitterConfig::Type::Radial);
  frames(45);
  ASSERT_GT(e->particleCount(), c.radialAtLeast);
  int quadrant[4] = {};
  for (const auto& p : e->particles()) {
    const Point q = e->particlePosition(p);
    const double d = std::hypot(q.x - 100.0, q.y - 200.0);
    EXPECT_NEAR(d, c.radialMaxRadius * p.life / c.radialLife, 0.05);
    quadrant[(q.x > 100) + 2 * (q.y > 200)]++;
  }
  for (int n : quadrant) EXPECT_GT(n, 30);
  // The angle turns by rotatePerSecond, whose variance never makes it negative.
  const auto before = e->particles();
  frames(1);
  const auto& after = e->particles();
  for (size_t i = 0; i < std::min(before.size(), after.size()) && i < 50; ++i)
    EXPECT_GE(after[i].angle, before[i].angle - 1e-9);
}

// Gravity in the editors' y-up space pulls down on screen.
TEST_P(EmitterSourceTest, GravityEmitterFalls) {
  const EmitterSource& c = GetParam();
  auto e = place(file(c.falling), 160, 100);
  ASSERT_TRUE(e);
  frames(c.fallFrames);
  ASSERT_GT(e->particleCount(), 0u);
  double sumVy = 0;
  for (const auto& p : e->particles()) sumVy += p.vy;
  EXPECT_LT(sumVy / e->particleCount(), c.fallMeanVyBelow);  // editor space: falling
}

// A still particle under gravity −100 drops ½·g·t² in a second.
TEST_F(EmitterTest, GravityPullsDown) {
  EmitterConfig c;
  c.maxParticles = 1;
  c.lifespan = 5;
  c.gravityY = -100;
  auto e = Emitter::create(c, nullptr);
  e->setPosition(50, 50);
  root->insert(e);
  frames(30);
  ASSERT_EQ(e->particleCount(), 1u);
  const Point q = e->particlePosition(e->particles()[0]);
  EXPECT_NEAR(q.x, 50, 1e-3);
  EXPECT_NEAR(q.y - 50, 50, 3);  // 51.7 with per-frame steps
}

// Emission runs at maxParticles / lifespan per second, forever.
TEST_P(EmitterSourceTest, EmissionRateFollowsBudgetAndLifespan) {
  auto e = place(file(GetParam().steady));
  ASSERT_TRUE(e);
  frames(30);
  EXPECT_NEAR(double(e->particleCount()), GetParam().perSecond, 2);
  frames(30);
  EXPECT_NEAR(double(e->particleCount()), 2 * GetParam().perSecond, 2);
}

TEST_P(EmitterSourceTest, StopLetsParticlesFinishAndStartBeginsAtTheNewPlace) {
  auto e = place(file(GetParam().stoppable), 60, 60);
  ASSERT_TRUE(e);
  frames(30);
  const size_t alive = e->particleCount();
  ASSERT_GT(alive, GetParam().aliveAtLeast);
  e->stop();
  frames(1);
  EXPECT_FALSE(e->isEmitting());
  EXPECT_GT(e->particleCount(), 0u);
  EXPECT_LE(e->particleCount(), alive);
  frames(GetParam().longestLifeFrames);
  EXPECT_EQ(e->particleCount(), 0u);
  EXPECT_EQ(litPixels(), 0);

  frames(10);
  e->setPosition(250, 400);
  e->start();
  frames(3);
  ASSERT_GT(e->particleCount(), 0u);
  for (const auto& p : e->particles()) {
    EXPECT_EQ(p.originX, 250);
    EXPECT_EQ(p.originY, 400);
  }
  // Moving the emitter does not drag particles already flying.
  const Point before = e->particlePosition(e->particles()[0]);
  e->setPosition(0, 0);
  EXPECT_EQ(e->particlePosition(e->particles()[0]).x, before.x);
}

// One white particle over grey: normal blending shows its colour, additive adds to what
// is below; the emitter's alpha fades it.
TEST_F(EmitterTest, BlendFunctionsAndAlpha) {
  std::vector<uint8_t> white(8 * 8 * 4, 255);
  struct Case {
    int src, dst;
    float alpha;
    int wantR, wantG;
  } cases[] = {
      {770, 771, 1, 255, 0},      // normal: red
      {1, 771, 1, 255, 0},        // premultiplied: same with straight textures
      {770, 1, 1, 255, 128},      // additive: red on top of grey
      {770, 771, 0.5f, 191, 64},  // half faded over grey
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.src) + "/" + std::to_string(c.dst));
    EmitterConfig cfg;
    cfg.maxParticles = 1;
    cfg.lifespan = 10;
    cfg.startSize = cfg.finishSize = 20;
    cfg.startColor = cfg.finishColor = {1, 0, 0, 1};
    cfg.blendSource = c.src;
    cfg.blendDestination = c.dst;
    auto e = Emitter::create(cfg, Texture::fromPixels(8, 8, white.data()));
    e->setPosition(50, 50);
    e->setAlpha(c.alpha);
    root = Group::create();
    root->insert(e);
    frames(1);
    r->setClearColor({128 / 255.f, 128 / 255.f, 128 / 255.f, 1});
    r->drawTree(*root);
    const auto one = r->readPixels({50, 50, 1, 1});
    const uint32_t v = one.empty() ? 0 : one[0];
    EXPECT_NEAR(int(v >> 16 & 255), c.wantR, 3);
    EXPECT_NEAR(int(v >> 8 & 255), c.wantG, 3);
  }
}

// The cocos2d .plist files carry their textures inside (gzip + base64): the same keys as
// JSON with that data and no picture file beside it decode it.
TEST_F(EmitterTest, EmbeddedTextureDataIsDecoded) {
  SKIP_WITHOUT_CORPUS(kParticles);
  std::ifstream in(kParticles + "/cocos2d/Galaxy.plist");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string plist = ss.str();
  const size_t key = plist.find("<key>textureImageData</key>");
  ASSERT_NE(key, std::string::npos);
  const size_t open = plist.find("<string>", key) + 8, close = plist.find("</string>", open);
  auto j = readJson(kParticles + "/cocos2d/Galaxy.json");
  j["textureFileName"] = "not-beside-it.png";
  j["textureImageData"] = plist.substr(open, close - open);
  auto e =
      Emitter::fromJsonText(j.dump(), kParticles + "/cocos2d", "Galaxy with its embedded texture");
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->texture());
  EXPECT_EQ(e->texture()->pixelWidth(), 32);
  EXPECT_TRUE(lines.empty());

  j["textureImageData"] = "H4sI@@@ not base64";
  lines.clear();
  e = Emitter::fromJsonText(j.dump(), kParticles + "/cocos2d", "broken embedded texture");
  ASSERT_TRUE(e);  // runs without a texture
  EXPECT_FALSE(e->texture());
  EXPECT_EQ(lines.size(), 1u);
  j["textureImageData"] = "SGVsbG8gd29ybGQ=";  // base64 of text, not gzip
  lines.clear();
  e = Emitter::fromJsonText(j.dump(), kParticles + "/cocos2d", "embedded text");
  EXPECT_FALSE(e->texture());
  EXPECT_EQ(lines.size(), 1u);
}

// Our description carries its 16×16 texture inside and names a file that is not beside it;
// data that is not base64, not gzip or not a picture gives one line and no texture.
TEST_F(EmitterTest, EmbeddedTextureOfOurDescriptionIsDecoded) {
  auto e = place(kFixtures + "/glow.json");
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->texture());
  EXPECT_EQ(e->texture()->pixelWidth(), 16);
  EXPECT_TRUE(lines.empty());

  auto j = readJson(kFixtures + "/glow.json");
  struct Case {
    const char* what;
    const char* data;
  } cases[] = {
      {"not base64", "H4sI@@@ not base64"},
      {"base64 of text, not gzip", "SGVsbG8gd29ybGQ="},
      {"gzip of text, not a picture", "H4sIAAAAAAACA8vLL1FIVCjITC4pLUoFAPIm2JkNAAAA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    j["textureImageData"] = c.data;
    lines.clear();
    e = Emitter::fromJsonText(j.dump(), kFixtures, c.what);
    ASSERT_TRUE(e);  // runs without a texture
    EXPECT_FALSE(e->texture());
    EXPECT_EQ(lines.size(), 1u);
  }
}

TEST_F(EmitterTest, BadFilesGiveOneLine) {
  const fs::path dir = fs::path(FABULA_TEST_OUT) / "emitter_bad";
  fs::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  };
  struct Case {
    const char* what;
    std::string file;
    bool loads;
  } cases[] = {
      {"missing", (dir / "none.json").string(), false},
      {"not JSON", write("corrupt.json", "{\"maxParticles\": 12, "), false},
      {"not a description", write("list.json", "[1, 2, 3]"), false},
      {"an unrelated object", write("other.json", "{\"frames\": []}"), false},
      {"texture missing",
       write("notex.json", "{\"maxParticles\": 5, \"textureFileName\": \"gone.png\"}"), true},
      {"texture corrupt",
       write("badtex.json",
             "{\"maxParticles\": 5, \"particleLifespan\": 1, \"textureFileName\": \"bad.png\"}"),
       true},
      {"wrong types and huge numbers",
       write("odd.json",
             "{\"maxParticles\": 1e12, \"particleLifespan\": \"long\", \"angle\": null,"
             " \"textureFileName\": 5}"),
       true},
  };
  write("bad.png", "\x89PNG\r\n\x1a\nnot really");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    root = Group::create();
    auto e = place(c.file);
    EXPECT_EQ(e != nullptr, c.loads);
    EXPECT_EQ(lines.size(), 1u);
    if (e) {
      frames(10);
      litPixels();  // runs and draws nothing, without a crash
      EXPECT_LE(e->particleCount(), 20000u);
    }
  }
}
