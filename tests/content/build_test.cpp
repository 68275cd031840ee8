// Builds every screen's layer and every tale scene's layers with the app's own scene layer, as
// the screens do, and lets them run a few frames: shipped content must build without a single
// console complaint (a missing picture, an unreadable sheet, an unknown sequence).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/scenelayer.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/globals.h"
#include "app/util/localize.h"
#include "assets.h"
#include "engine/app/displayconfig.h"
#include "engine/audio/simmixer.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/system/folders.h"

using namespace content;

namespace {

// Item kinds still being written elsewhere announce themselves; that is not a content fault.
bool aboutContent(const std::string& line) { return line.find("item kind not available") == std::string::npos; }

class LayerBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::resetRuntime();
    savedResources_ = engine::folders().resourceDir();
    engine::folders().setResourceDir(kRoot + "/assets");
    engine::folders().setDocumentsDir(std::string(FABULA_TEST_OUT) + "/documents");
    savedConfig_ = engine::displayConfig();
    engine::displayConfig() = engine::DisplayConfig::forDevice(750, 1334);
    fabula::gYOffset = engine::displayConfig().yOffset();
    fabula::_ = std::make_shared<fabula::Localize>("en");
    mixer_ = std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); });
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
    engine::folders().setResourceDir(savedResources_);
  }

  // Builds the layer, runs a second of frames (autoplay sequences start, effects tween) and
  // tears it down again; returns what the console got.
  std::vector<std::string> buildAndRun(const XmlNode& layer, const std::string& sceneId, const std::string& resources) {
    lines_.clear();
    fabula::gBookManager->pSceneId = sceneId;
    fabula::SceneLayer l;
    l.build(layer, sceneId, nullptr, resources, engine::Folder::Resource);
    l.dispatchOnLoadEvent();
    for (int i = 0; i < 30; ++i) engine::runtime().advanceFrame();
    l.destroy();
    return lines_;
  }

  std::vector<std::string> lines_;
  std::shared_ptr<engine::SimulatedMixer> mixer_;
  std::string savedResources_;
  engine::DisplayConfig savedConfig_;
};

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
    if (!doc || !doc->first("scene") || !doc->first("scene")->first("layer")) continue;  // reported elsewhere
    for (const auto& line : buildAndRun(*doc->first("scene")->first("layer"), attr(*doc->first("scene"), "@id"), s.resources))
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

}  // namespace
