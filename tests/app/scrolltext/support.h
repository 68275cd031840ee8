// Shared set-up of the scroll-text tests: the scene layer tests' runtime and simulated mixer,
// plus the settings, a three-scene tale at its first scene, the tale sound manager, a touch
// root, narration of a chosen length and a finger that moves one step per frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../scenelayer/support.h"
#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/sceneitems/scrolltextitem.h"
#include "app/core/booksystem/soundmanager.h"
#include "engine/display/object.h"
#include "engine/input/input.h"

namespace scrolltest {

using fabula::ScrollTextItem;
using AutoScroll = ScrollTextItem::AutoScroll;

// A scroll-text item of a window `height` high with one paragraph; no speech when empty.
inline std::string itemXml(const std::string& speech, const std::string& text, int height = 300,
                           int fontSize = 36) {
  std::string xml =
      "<item type=\"scrolltext\" id=\"text1\" left=\"480\" top=\"1100\" width=\"690\" height=\"" +
      std::to_string(height) + "\">";
  if (!speech.empty()) xml += "<speech>" + speech + "</speech>";
  xml += "<paragraph left=\"0\" top=\"0\" width=\"640\" font=\"Andika\" fontsize=\"" +
         std::to_string(fontSize) + "\" color=\"#3d2c55\"><translation lang=\"en\">" + text +
         "</translation></paragraph></item>";
  return xml;
}

class ScrollTextTest : public scenetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    engine::input().reset();
    root = engine::Group::create();
    engine::input().setRoot(root);
    fabula::gConfig = std::make_shared<fabula::Config>("en");
    fabula::gConfig->pVoiceLanguage = "fr";  // a French voice under the English text
    auto book = scenetest::parse(
        "<book><scenes><scene id=\"s1\"/><scene id=\"s2\"/><scene id=\"s3\"/></scenes></book>");
    fabula::gBookManager = std::make_shared<fabula::BookManager>();
    fabula::gBookManager->parseBook(*book);
    fabula::gBookManager->pResourcesPath = "library/chispa/";
    fabula::gBookManager->pBasePath = engine::Folder::Resource;
    fabula::gBookManager->pCurrentScene = 1;
    fabula::gSoundManager = std::make_shared<fabula::SoundManager>();
    fabula::gSoundManager->init();
  }
  void TearDown() override {
    engine::input().reset();
    engine::input().setRoot(nullptr);
    root.reset();
    fabula::gSoundManager.reset();
    fabula::gBookManager.reset();
    fabula::gConfig.reset();
    SceneTest::TearDown();
  }

  std::shared_ptr<ScrollTextItem> make(const std::string& xml, const std::string& mode = "readit") {
    fabula::gConfig->pTaleMode = mode;
    auto item = std::make_shared<ScrollTextItem>();
    root->insert(item->build("text1", scenetest::element(xml, "item"), "library/chispa/",
                             engine::Folder::Resource, nullptr));
    return item;
  }
  // The narration as the mixer would have loaded it, of a known length.
  void give(const std::string& id, double ms) {
    (*fabula::gSoundManager->pHandlers)[id] = mixer->makeSound(id, ms);
  }

  double now() const { return engine::runtime().clock().nowMs(); }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine::runtime().advanceFrame();
  }
  // Frames until the clock has passed t (a time from the clock).
  void runUntilPast(double t) {
    while (now() <= t) frames();
  }
  static float contentY(const ScrollTextItem& item) {
    return item.pScrollView->getContentPosition().y;
  }
  // A point inside the window, in content (touch) coordinates.
  static engine::Point inWindow(const ScrollTextItem& item, float x = 300, float y = 150) {
    return item.pScrollView->localToContent(x, y);
  }
  // The finger goes down, moves by dy over five frames and holds still for a few frames (so
  // that no glide follows); then lifts, unless told not to (lift() does it later).
  void dragBy(const ScrollTextItem& item, float dy, bool lift = true) {
    const engine::Point p = inWindow(item);
    engine::input().touch(engine::TouchPhase::Began, p.x, p.y);
    for (int i = 1; i <= 5; ++i) {
      frames();
      engine::input().touch(engine::TouchPhase::Moved, p.x, p.y + dy * i / 5);
    }
    frames(6);
    finger = {p.x, p.y + dy};
    if (lift) this->lift();
  }
  void lift() { engine::input().touch(engine::TouchPhase::Ended, finger.x, finger.y); }
  int playsOnVoiceChannel() const {
    int n = 0;
    for (const auto& c : mixer->calls()) n += c.find(" play 3 ") != std::string::npos;
    return n;
  }

  engine::GroupPtr root;
  engine::Point finger;
};

}  // namespace scrolltest
