// Emitter descriptions with values no editor makes: each is brought into range with one line
// for the description, and a particle far larger than the screen draws as the screen's worth
// of pixels (cut to it), not as a buffer of its own size.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/particles/emitter.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"
#include "support/logcapture.h"

using namespace engine;

namespace {

// Feeds extreme JSON values to the emitter parser, then draws oversized particles and counts the
// pixels they light. The table test calls EmitterConfig::fromJsonText directly and checks both the
// stored field and the list of keys reported as out of range. The drawing tests share a headless
// 320 × 480 renderer and a root group: particle() hangs an emitter under root and advances one
// frame, and litPixels() then draws root and counts. Whatever still hangs under root is counted
// too, so a test with several cases needs a new root for each.
TEST(EmitterRanges, ValuesOutOfRangeAreBroughtIntoIt) {
  struct Case {
    const char* key;
    double value;
    double want;
    // True when the key must also be reported. A special value such as finishParticleSize -1 is
    // kept as it is and must not be.
    bool outOfRange;
  } cases[] = {
      {"blendFuncSource", 7776482582.0, 770, true},
      {"blendFuncDestination", 12000000322.0, 771, true},
      {"blendFuncDestination", 770.5, 771, true},
      {"blendFuncDestination", 1, 1, false},
      {"blendFuncSource", 0x8003, 0x8003, false},
      {"startParticleSize", 49153, 4000, true},
      {"startParticleSize", -3, 0, true},
      {"finishParticleSize", -1, -1, false},  // "as at the start"
      {"finishParticleSize", 1e300, 4000, true},
      {"maxParticles", 1e12, 20000, true},
      {"particleLifespan", 1e300, 60, true},
      {"duration", -5, -1, true},
      {"duration", 0.5, 0.5, false},
      {"speed", -1e308, -10000, true},
      {"gravityy", -1400, -1400, false},
      {"rotationEnd", 1e20, 3600, true},
      {"sourcePositionVariancex", -4.5, -4.5, false},
      {"startColorRed", 1e300, 1, true},
  };
  for (const auto& c : cases) {
    // Several keys appear more than once in the table, so the value is needed to tell which case
    // failed.
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
    std::vector<std::string> outOfRange;
    // A case for maxParticles replaces this 10 with its own value; the other cases keep it as a
    // valid budget that adds nothing to the report.
    nlohmann::json j = {{"maxParticles", 10}};
    j[c.key] = c.value;
    const EmitterConfig cfg = EmitterConfig::fromJsonText(j.dump(), &outOfRange);
    const std::string key = c.key;
    // The last arm catches every key not named above it, so a case with a new key needs its own
    // arm here or it is compared with the red of the start colour.
    const double got = key == "blendFuncSource"           ? cfg.blendSource
                       : key == "blendFuncDestination"    ? cfg.blendDestination
                       : key == "startParticleSize"       ? cfg.startSize
                       : key == "finishParticleSize"      ? cfg.finishSize
                       : key == "maxParticles"            ? cfg.maxParticles
                       : key == "particleLifespan"        ? cfg.lifespan
                       : key == "duration"                ? cfg.duration
                       : key == "speed"                   ? cfg.speed
                       : key == "gravityy"                ? cfg.gravityY
                       : key == "rotationEnd"             ? cfg.rotationEnd
                       : key == "sourcePositionVariancex" ? cfg.sourceVarianceX
                                                          : cfg.startColor.r;
    // Exact comparison works because the wanted values are whole numbers or halves, which float
    // and double both hold without rounding.
    EXPECT_EQ(got, c.want);
    // The whole list is compared, so a value in range must report nothing and a bad one must
    // report its own key once and no other.
    EXPECT_EQ(outOfRange,
              c.outOfRange ? std::vector<std::string>{c.key} : std::vector<std::string>{});
  }
}

class EmitterDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetRuntime();
    r = Renderer::createHeadless(320, 480);
    // A failure here ends SetUp and makes gtest skip the test body, so the tests can use r without
    // checking it. TearDown still runs, with root still null.
    ASSERT_TRUE(r);
    root = Group::create();
  }
  void TearDown() override {
    root.reset();
    resetRuntime();
  }
  int litPixels() {
    r->drawTree(*root);
    const std::vector<uint32_t> px = r->readPixels();
    int lit = 0;
    // The mask drops the top byte, so a black pixel counts as unlit whatever its alpha. Each pixel
    // counts once, which caps the result at 320 × 480 = 153600.
    for (uint32_t v : px) lit += (v & 0xffffff) != 0;
    return lit;
  }
  // One white particle of this size, still and lasting, at (x, y) of a group with this scale.
  EmitterPtr particle(const nlohmann::json& extra, float x, float y, float scale = 1) {
    nlohmann::json j = {{"maxParticles", 1},
                        {"particleLifespan", 10},
                        {"startColorAlpha", 1},
                        {"finishColorAlpha", 1},
                        {"finishParticleSize", -1}};
    // Keys in extra win over the defaults above, so a case lists just what it changes.
    j.update(extra);
    std::vector<uint8_t> white(8 * 8 * 4, 255);
    auto e = Emitter::create(EmitterConfig::fromJsonText(j.dump()),
                             Texture::fromPixels(8, 8, white.data()));
    auto group = Group::create();
    // The scale sits on the group, so it multiplies the emitter's position as well as its size:
    // (16, 24) at scale 10 lands on (160, 240), the middle of the screen, and a size of 4000
    // becomes 40000.
    group->setScale(scale, scale);
    group->insert(e);
    e->setPosition(x, y);
    root->insert(group);
    // The particle is born in this frame and keeps the origin it had then, so the position must be
    // set before it; moving the emitter afterwards would leave the particle behind.
    runtime().advanceFrame();
    return e;
  }
  std::unique_ptr<Renderer> r;
  GroupPtr root;
};

TEST_F(EmitterDrawTest, ADescriptionWithBadValuesGivesOneLineForAllItsFaults) {
  LogCapture log;
  const nlohmann::json j = {{"maxParticles", 5},
                            {"startParticleSize", 49153},
                            {"blendFuncSource", 7776482582.0},
                            {"textureFileName", ""}};
  auto e = Emitter::fromJsonText(j.dump(), "", "sparkle.json");
  ASSERT_TRUE(e);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("sparkle.json"), std::string::npos) << log.lines[0];
  // nlohmann::json sorts its keys, so the dumped text has blendFuncSource first. The opposite
  // order expected here is the one in which the parser checks the fields, and reordering those
  // checks breaks this line.
  EXPECT_NE(log.lines[0].find("startParticleSize, blendFuncSource"), std::string::npos)
      << log.lines[0];
  EXPECT_NE(log.lines[0].find("no texture"), std::string::npos) << log.lines[0];
}

TEST_F(EmitterDrawTest, AParticleLargerThanTheScreenCoversItAndNoMore) {
  struct Case {
    const char* what;
    nlohmann::json extra;
    float x, y, scale;
    // For the covering cases both bounds are the full screen, so one unlit pixel fails them. The
    // turned square still covers it: its edges are 2000 units from the centre, while the screen's
    // corners are about 288 away. The corner case expects 50 × 50 = 2500 and accepts 2401 to 2601,
    // leaving a pixel of rounding on each side.
    int litAtLeast, litAtMost;
  } cases[] = {
      {"from a description of 49153",
       {{"startParticleSize", 49153}},
       160,
       240,
       1,
       320 * 480,
       320 * 480},
      {"scaled far beyond it", {{"startParticleSize", 4000}}, 16, 24, 10, 320 * 480, 320 * 480},
      {"turned",
       {{"startParticleSize", 4000}, {"rotationStart", 30}, {"rotationEnd", 30}},
       160,
       240,
       1,
       320 * 480,
       320 * 480},
      // Centred on the corner: one quarter of a 100 × 100 square shows.
      {"half off the edges", {{"startParticleSize", 100}}, 0, 0, 1, 49 * 49, 51 * 51},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a new root the particles of earlier cases would still be drawn, and the corner case
    // would find the whole screen lit.
    root = Group::create();
    particle(c.extra, c.x, c.y, c.scale);
    const int lit = litPixels();
    EXPECT_GE(lit, c.litAtLeast);
    EXPECT_LE(lit, c.litAtMost);
  }
}

}  // namespace
