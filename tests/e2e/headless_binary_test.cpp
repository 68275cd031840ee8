// The shipped binary, run headless with a script, draws the app where the canvas says on
// two very different screens: a 3:4 tablet and a tall phone.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/runtime/displayconfig.h"

namespace fs = std::filesystem;

namespace {
struct Png {
  SDL_Surface* s = nullptr;
  explicit Png(const fs::path& p) {
    if (SDL_Surface* raw = IMG_Load(p.string().c_str())) {
      s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(raw);
    }
  }
  ~Png() { SDL_FreeSurface(s); }
  SDL_Color at(int x, int y) const {
    const auto* px = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    return {px[0], px[1], px[2], px[3]};
  }
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

TEST(HeadlessBinary, SplashAndChoiceScreenDrawnInPlaceOnATabletAndATallPhone) {
  const fs::path bin = fs::path(FABULA_TEST_OUT).parent_path().parent_path() / "fabula";
  ASSERT_TRUE(fs::exists(bin)) << bin;
  const fs::path base = fs::path(FABULA_TEST_OUT) / "headless_binary";
  fs::create_directories(base);
  std::ofstream(base / "script.txt")
      << "# splash, then the home screen\nwait 400\nshot splash\n"
         "wait 4600\nexpect-scene choosepuzzle\nshot choice\nbogus line\n";
  const Png art(fs::path(FABULA_SOURCE_DIR) / "assets/resource/splash.png");
  ASSERT_NE(art.s, nullptr);

  for (auto [w, h] : {std::pair{1536, 2048}, std::pair{1125, 2436}}) {
    const fs::path out = base / std::to_string(w);
    fs::remove_all(out);
    fs::create_directories(out / "docs");
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + bin.string() +
                            " --headless --device " + std::to_string(w) + "x" + std::to_string(h) +
                            " --script " + (base / "script.txt").string() + " --out " +
                            out.string() + " --documents " + (out / "docs").string() +
                            " --seed 3 > /dev/null";
    // The bad last line is reported and makes the status non-zero; everything before it ran.
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << cmd;
    EXPECT_EQ(WEXITSTATUS(status), 2) << cmd;
    EXPECT_NE(slurp(out / "console.log").find("bogus"), std::string::npos);

    const Png splash(out / "splash.png"), choice(out / "choice.png");
    ASSERT_NE(splash.s, nullptr);
    ASSERT_NE(choice.s, nullptr);
    EXPECT_EQ(splash.s->w, w);
    EXPECT_EQ(splash.s->h, h);

    // Points of the splash picture land on the canvas point they belong to.
    const engine::DisplayConfig c = engine::DisplayConfig::forDevice(w, h);
    for (auto [cx, cy] :
         {std::pair{480, 120}, std::pair{480, 700}, std::pair{300, 1250}, std::pair{700, 400}}) {
      const engine::Point content = c.canvasToContent(float(cx), float(cy));
      const engine::Point p = c.contentToPixel(content.x, content.y);
      const SDL_Color got = splash.at(int(p.x), int(p.y)), want = art.at(cx, cy);
      EXPECT_NEAR(got.r, want.r, 40) << w << " at " << cx << "," << cy;
      EXPECT_NEAR(got.g, want.g, 40) << w << " at " << cx << "," << cy;
      EXPECT_NEAR(got.b, want.b, 40) << w << " at " << cx << "," << cy;
    }
    // Bands outside the canvas (top and bottom of a tall phone) continue the picture, not black.
    for (int y : {2, h - 3}) {
      const SDL_Color edge = splash.at(w / 2, y);
      EXPECT_GT(edge.r + edge.g + edge.b, 120) << w << " row " << y;
    }
    // The home screen replaced the splash.
    const engine::Point mid =
        c.contentToPixel(c.canvasToContent(480, 700).x, c.canvasToContent(480, 700).y);
    const SDL_Color a = splash.at(int(mid.x), int(mid.y)), b = choice.at(int(mid.x), int(mid.y));
    EXPECT_GT(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 30) << w;
    EXPECT_NE(slurp(out / "events.jsonl").find("open_app"), std::string::npos) << w;
    EXPECT_TRUE(fs::exists(out / "docs/options.cfg")) << w;
  }
}
