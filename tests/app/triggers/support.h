// Shared set-up of the trigger tests: the scene layer tests' device, assets and console, the
// tale's sound manager on the simulated mixer, the code animations, a three-scene tale, and
// small layers built with a real SceneLayer into a stage that receives touches.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../scenelayer/support.h"
#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/codeanimationmanager.h"
#include "app/core/booksystem/sceneitems/textitem.h"
#include "app/core/booksystem/scenelayer.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/core/booksystem/triggersmanager.h"
#include "app/util/tablehelper.h"
#include "engine/input/input.h"

namespace triggertest {

// The tale view as the paged text sees it: records each page change it is asked for.
class RecordingView : public fabula::PageTurner {
 public:
  void changePage(double speed, bool allowLeave) override {
    calls.push_back(std::to_string(static_cast<int>(speed)) + (allowLeave ? " leave" : " stay"));
  }
  std::vector<std::string> calls;
};

// Items built from pictures of the shipped tale, all with one resources path.
inline std::string image(const std::string& id, const std::string& extra = "", int left = 480,
                         int top = 666) {
  return "<item type=\"image\" id=\"" + id + "\" left=\"" + std::to_string(left) + "\" top=\"" +
         std::to_string(top) + "\" width=\"100\" height=\"100\" " + extra +
         "><file>scene1/background.jpg</file></item>";
}

inline std::string figure(const std::string& id, const std::string& extra = "") {
  return "<item type=\"animation\" id=\"" + id + "\" " + extra +
         "><spritesheets><spritesheet id=\"chispa\" image=\"scene1/chispa.png\" "
         "sheetdata=\"scene1/chispa\" />"
         "</spritesheets><sequences>"
         "<sequence name=\"idle\" sheet=\"chispa\" start=\"1\" framecount=\"8\" />"
         "<sequence name=\"yawn\" sheet=\"chispa\" start=\"9\" framecount=\"10\" loopcount=\"1\" />"
         "</sequences></item>";
}

inline std::string layerOf(const std::string& items) {
  return "<layer id=\"l\">" + items + "</layer>";
}

class TriggerTest : public scenetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    fabula::th = std::make_shared<fabula::TableHelper>();
    fabula::gSoundManager = std::make_shared<fabula::SoundManager>();
    fabula::gSoundManager->init();
    for (const char* id : {"song", "splash", "wind", "boom"}) give(id, 3000);
    fabula::gCodeAnimationsManager = std::make_shared<fabula::CodeAnimationManager>();
    fabula::gCodeAnimationsManager->init();
    fabula::gBookManager = std::make_shared<fabula::BookManager>();
    fabula::gBookManager->parseBook(
        *scenetest::parse("<book id=\"t\"><scenes><scene id=\"s1\"/><scene id=\"s2\"/><scene "
                          "id=\"s3\"/></scenes></book>"));
    savedNarration = fabula::taleNarration();
    auto& narration = fabula::taleNarration();
    narration.soundFolder = [] { return std::string("library/chispa/s1/sound/"); };
    narration.preload = [](const std::string&, const std::string&) {};
    narration.playVoiceOff = [this](const std::string& id) { narrations.push_back(id); };
    stage = engine::Group::create();
    engine::input().reset();
    engine::input().setRoot(stage);
    triggers = std::make_unique<fabula::TriggersManager>(&view);
    viewItem = std::make_shared<fabula::PlainItem>("scene", "mainScene", stage);
    triggers->addItem(viewItem);
    mixer->clearCalls();
  }
  void TearDown() override {
    triggers->disableTriggers();
    triggers->destroy();
    for (auto& layer : layers) layer->destroy();
    layers.clear();
    triggers.reset();
    engine::input().reset();
    engine::input().setRoot(nullptr);
    stage.reset();
    fabula::gBookManager.reset();
    fabula::gCodeAnimationsManager->destroy();
    fabula::gCodeAnimationsManager.reset();
    fabula::gSoundManager.reset();
    fabula::th.reset();
    fabula::taleNarration() = savedNarration;
    SceneTest::TearDown();
  }

  void give(const std::string& id, double ms) {
    (*fabula::gSoundManager->pHandlers)[id] = mixer->makeSound(id, ms);
  }

  // Builds a layer with the engine, as the tale view does, on top of the layers before.
  fabula::SceneLayer& build(const std::string& layerXml) {
    layers.push_back(std::make_shared<fabula::SceneLayer>());
    auto& layer = *layers.back();
    stage->insert(layer.build(*scenetest::element(layerXml), "s1", triggers.get(),
                              "library/chispa/", engine::Folder::Resource));
    return layer;
  }
  void addSequences(const std::string& xml) {
    triggers->addSequences(*scenetest::element(xml, "sequences"));
  }

  engine::ObjectPtr object(const std::string& id) const {
    auto item = triggers->getItemById(id);
    return item ? item->pDisplayGroup : nullptr;
  }
  template <class Kind>
  std::shared_ptr<Kind> item(const std::string& id) const {
    return std::dynamic_pointer_cast<Kind>(triggers->getItemById(id));
  }
  // The content point at the centre of an item, where a finger would touch it.
  engine::Point centre(const std::string& id) const {
    const auto box = object(id)->contentBounds();
    return {(box.xMin + box.xMax) / 2, (box.yMin + box.yMax) / 2};
  }
  void tap(const std::string& id) {
    const auto p = centre(id);
    engine::input().touch(engine::TouchPhase::Began, p.x, p.y);
    engine::input().touch(engine::TouchPhase::Ended, p.x, p.y);
  }
  // Mixer calls that contain the text.
  int plays(const std::string& text) const {
    int n = 0;
    for (const auto& c : mixer->calls())
      if (c.find(text) != std::string::npos) ++n;
    return n;
  }
  double now() const { return engine::runtime().clock().nowMs(); }
  void frame() { engine::runtime().advanceFrame(); }

  RecordingView view;
  std::vector<std::string> narrations;  // the paged texts' narrations, in order
  fabula::TaleNarration savedNarration;
  engine::GroupPtr stage;
  std::unique_ptr<fabula::TriggersManager> triggers;
  fabula::SceneItemPtr viewItem;
  std::vector<std::shared_ptr<fabula::SceneLayer>> layers;
};

}  // namespace triggertest
