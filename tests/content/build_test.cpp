// Builds every screen's layer and every tale scene's layers with the app's own scene layer, as
// the screens do, and lets them run a few frames: shipped content must build without a single
// console complaint (a missing picture, an unreadable sheet, an unknown sequence), and on dense
// screens the tale and the board show their "@2x" pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/scenelayer.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/globals.h"
#include "app/scenes/puzzlecreator.h"
#include "app/util/localize.h"
#include "assets.h"
#include "engine/audio/simmixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/display/image.h"
#include "engine/render/texture.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "engine/sprites/sprite.h"

namespace fs = std::filesystem;

using namespace content;

namespace {

// Item kinds still being written elsewhere announce themselves; that is not a content fault.
bool aboutContent(const std::string& line) {
  return line.find("item kind not available") == std::string::npos;
}

class LayerBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::resetRuntime();
    savedResources_ = engine::folders().resourceDir();
    engine::folders().setResourceDir(kRoot + "/assets");
    engine::folders().setDocumentsDir(std::string(FABULA_TEST_OUT) + "/documents");
    savedConfig_ = engine::displayConfig();
    savedPixelScale_ = engine::textures().pixelScale();
    useDevice(750, 1334);
    fabula::_ = std::make_shared<fabula::Localize>("en");
    mixer_ =
        std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); });
    engine::setMixer(mixer_);
    // the tale's services, as start-up makes them: narration and sounds load from the voice
    // language's folder of the real tale
    fabula::gConfig = std::make_shared<fabula::Config>("es");
    fabula::gBookManager = std::make_shared<fabula::BookManager>();
    fabula::gBookManager->loadFromFile("book.xml", kTale, engine::Folder::Resource);
    fabula::gSoundManager = std::make_shared<fabula::SoundManager>();
    fabula::gSoundManager->init();
    engine::setLogSink([this](std::string_view l) {
      if (aboutContent(std::string(l))) lines_.emplace_back(l);
    });
  }
  void TearDown() override {
    engine::setLogSink({});
    if (fabula::gSoundManager) fabula::gSoundManager->destroy();
    fabula::gSoundManager.reset();
    fabula::gBookManager.reset();
    fabula::gConfig.reset();
    engine::resetRuntime();
    fabula::_.reset();
    fabula::gYOffset = 0;
    engine::displayConfig() = savedConfig_;
    engine::textures().setPixelScale(savedPixelScale_);
    engine::folders().setResourceDir(savedResources_);
  }

  // The device's content size and its choice of "@2x" files, as start-up sets them.
  static void useDevice(int w, int h) {
    engine::displayConfig() = engine::DisplayConfig::forDevice(w, h);
    engine::textures().setPixelScale(engine::displayConfig().pixelScale);
    fabula::gYOffset = engine::displayConfig().yOffset();
  }

  // Builds the layer, runs a second of frames (autoplay sequences start, effects tween) and
  // tears it down again; returns what the console got. `shown` gets the files of the pictures
  // the layer showed.
  std::vector<std::string> buildAndRun(const XmlNode& layer, const std::string& sceneId,
                                       const std::string& resources,
                                       std::vector<std::string>* shown = nullptr) {
    lines_.clear();
    fabula::gBookManager->pSceneId = sceneId;
    fabula::SceneLayer l;
    auto group = l.build(layer, sceneId, nullptr, resources, engine::Folder::Resource);
    l.dispatchOnLoadEvent();
    for (int i = 0; i < 30; ++i) engine::runtime().advanceFrame();
    if (shown && group) picturesOf(*group, *shown);
    l.destroy();
    return lines_;
  }

  static void picturesOf(const engine::DisplayObject& o, std::vector<std::string>& out) {
    if (const auto* image = dynamic_cast<const engine::Image*>(&o); image && image->texture())
      out.push_back(image->texture()->path());
    if (const auto* sprite = dynamic_cast<const engine::Sprite*>(&o);
        sprite && sprite->currentSheet() && sprite->currentSheet()->texture())
      out.push_back(sprite->currentSheet()->texture()->path());
    if (const auto* g = dynamic_cast<const engine::Group*>(&o))
      for (const auto& c : g->children()) picturesOf(*c, out);
  }

  std::vector<std::string> lines_;
  std::shared_ptr<engine::SimulatedMixer> mixer_;
  std::string savedResources_;
  engine::DisplayConfig savedConfig_;
  float savedPixelScale_ = 1;
};

// A picture file that is not the "@2x" one although that exists: blurred on a dense screen.
bool blurredOnADenseScreen(const std::string& file) {
  const std::string stem = fs::path(file).stem().string();
  const bool twin = stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0;
  return !twin && fs::exists(twinOf(file));
}

struct Described {
  std::string file, resources;
};

TEST_F(LayerBuild, EveryScreenBuildsWithoutAComplaint) {
  const std::vector<Described> screens = {
      {"resource/common/alertpopup.xml", "resource/common/"},
      {"resource/common/camerapopup.xml", "resource/common/"},
      {"resource/common/chooselevelpopup.xml", "resource/common/"},
      {"resource/common/finishtalepopup.xml", "resource/common/"},
      {"resource/common/puzzlefinishedpopup.xml", "resource/common/"},
      {"resource/common/readbookpopup.xml", "resource/common/"},
      {"resource/choosepuzzle/choosepuzzle.xml", "resource/choosepuzzle/"},
      {"resource/parentalgate/parentalgate.xml", "resource/parentalgate/"},
      {"resource/parentsarea/parentsarea.xml", "resource/parentsarea/"},
      {"resource/puzzle/puzzlescreen.xml", "resource/puzzle/"},
      {"resource/shop/shop.xml", "resource/shop/"},
      {"resource/talescreen.xml", "resource/puzzle/"},
      {"resource/talescreenui/talescreenui.xml", "resource/talescreenui/"},
  };
  for (const auto& s : screens) {
    auto doc = parse(s.file);
    if (!doc || !doc->first("scene") || !doc->first("scene")->first("layer"))
      continue;  // reported elsewhere
    for (const auto& line : buildAndRun(*doc->first("scene")->first("layer"),
                                        attr(*doc->first("scene"), "@id"), s.resources))
      ADD_FAILURE() << s.file << ": " << line;
  }
}

TEST_F(LayerBuild, EveryTaleSceneLayerBuildsWithoutAComplaint) {
  auto doc = parse(kTale + "book.xml");
  ASSERT_TRUE(doc && doc->first("book") && doc->first("book")->first("scenes"));
  int layers = 0;
  for (const auto& scene : (*doc->first("book")->first("scenes"))["scene"])
    for (const auto& group : (*scene)["layers"])
      for (const auto& layer : (*group)["layer"]) {
        ++layers;
        for (const auto& line : buildAndRun(*layer, attr(*scene, "@id"), kTale))
          ADD_FAILURE() << attr(*scene, "@id") << " layer " << attr(*layer, "@id") << ": " << line;
      }
  EXPECT_GE(layers, 15);
}

// A tablet (1.6 device pixels a unit) and a tall phone (1.5) pick the same files: the tale's
// layers and the board's picture, which the cutter cuts the pieces from, come from the sharp ones.
TEST_F(LayerBuild, OnDenseScreensTheTaleAndTheBoardShowTheDoubleSizeFiles) {
  auto doc = parse(kTale + "book.xml");
  ASSERT_TRUE(doc && doc->first("book") && doc->first("book")->first("scenes"));
  ASSERT_TRUE(fabula::gConfig->init());
  useDevice(1536, 2048);
  std::vector<std::string> shown;
  for (const auto& scene : (*doc->first("book")->first("scenes"))["scene"])
    for (const auto& group : (*scene)["layers"])
      for (const auto& layer : (*group)["layer"])
        for (const auto& line : buildAndRun(*layer, attr(*scene, "@id"), kTale, &shown))
          ADD_FAILURE() << attr(*scene, "@id") << ": " << line;
  EXPECT_GE(shown.size(), 45u);
  for (const auto& file : shown) EXPECT_FALSE(blurredOnADenseScreen(file)) << file;

  for (auto [w, h] : {std::pair{1536, 2048}, std::pair{1125, 2436}}) {
    useDevice(w, h);
    const std::string device = std::to_string(w) + "x" + std::to_string(h);
    for (int k : {1, 15}) {
      auto frame = engine::Group::create();
      auto picture = std::dynamic_pointer_cast<engine::Image>(
          fabula::drawPuzzlePicture(std::to_string(k), frame));
      ASSERT_TRUE(picture && picture->texture()) << device << " puzzle " << k;
      const std::string file = picture->texture()->path();
      EXPECT_EQ(fs::path(file).filename(), "page" + std::to_string(k) + "@2x.jpg") << device;
      // still the frame's size on screen
      EXPECT_FLOAT_EQ(picture->width(), 679) << device;
    }
  }
}

}  // namespace
