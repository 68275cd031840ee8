// Shared set-up of the browser tests: the menu tests' headless device and stores, a small tale
// whose scenes list or hide themselves in the browser and show the shipped thumbnails, the
// tale's sounds, and stand-ins for the screens around the browser.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../menus/support.h"
#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/scenes/browser.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/util/xmlparser.h"
#include "engine/display/shapes.h"
#include "engine/input/input.h"

namespace browsertest {

// Where the tale view would be: a full-screen catcher that counts what reaches it.
class TaleStandIn : public engine::Scene {
 public:
  void create(const engine::SceneParams&) override {
    auto all = engine::Rectangle::create(4000, 4000);
    all->setPosition(0, 0);
    all->setTouchHandler([this](const engine::TouchEvent&) { return ++touches, true; });
    all->setTapHandler([this](const engine::TouchEvent&) { return ++taps, true; });
    view->insert(all);
  }
  int touches = 0, taps = 0;
};

inline constexpr const char* kTaleView = "taleview";

class BrowserTest : public menutest::MenuTest {
 protected:
  void SetUp() override { startOn(750, 1334); }
  void startOn(int pixelWidth, int pixelHeight) {
    start(pixelWidth, pixelHeight);
    engine::input().reset();
    fabula::gBookManager = std::make_shared<fabula::BookManager>();
    fabula::gSoundManager = std::make_shared<fabula::SoundManager>();
    fabula::gSoundManager->init();
    scenes().registerScene<fabula::Browser>(fabula::Browser::kSceneName);
    scenes().registerScene<TaleStandIn>(kTaleView);
    scenes().registerScene<engine::Scene>("loading");
  }
  void TearDown() override {
    scenes().removeAll();
    engine::input().reset();
    fabula::gBookManager.reset();
    fabula::gSoundManager.reset();
    MenuTest::TearDown();
  }

  // A tale of scenes "s1", "s2", ... with these `browse` attributes ("" leaves it out),
  // showing the shipped tale's thumbnails from `folder`.
  void loadBook(const std::vector<std::string>& browse,
                const std::string& folder = "library/chispa/") {
    std::string text = "<book id=\"t\"><scenes>";
    for (size_t i = 0; i < browse.size(); ++i)
      text += "<scene id=\"s" + std::to_string(i + 1) + "\" type=\"bookscene\"" +
              (browse[i].empty() ? "" : " browse=\"" + browse[i] + "\"") + "/>";
    text += "</scenes></book>";
    auto parsed = fabula::XMLParser().ParseXmlText(text);
    ASSERT_TRUE(parsed) << parsed.error;
    auto& book = *fabula::gBookManager;
    book.pBookXML = parsed.document;
    book.parseBook(*parsed.document);
    book.pResourcesPath = folder;
    book.pBasePath = engine::Folder::Resource;
  }
  // Opens the browser over the stand-in tale view while `current` is being read.
  std::shared_ptr<fabula::Browser> open(std::optional<int> current) {
    auto& book = *fabula::gBookManager;
    book.pCurrentScene = current.value_or(0);
    book.pSceneId.reset();
    if (current) book.pSceneId = "s" + std::to_string(*current);
    scenes().gotoScene(kTaleView);
    EXPECT_TRUE(runUntil([&] { return settled() && currentName() == kTaleView; }));
    engine::SceneOptions o;
    o.effect = "fade";
    o.time = 300;
    scenes().showOverlay(fabula::Browser::kSceneName, o);
    EXPECT_TRUE(
        runUntil([&] { return settled() && overlayName() == fabula::Browser::kSceneName; }));
    return std::dynamic_pointer_cast<fabula::Browser>(
        scenes().getScene(fabula::Browser::kSceneName));
  }
  TaleStandIn* taleView() { return dynamic_cast<TaleStandIn*>(scenes().getScene(kTaleView).get()); }

  bool settled() { return !scenes().isTransitioning() && !scenes().hasPending(); }
  std::string currentName() { return scenes().getSceneName("current"); }
  std::string overlayName() { return scenes().getSceneName("overlay"); }

  static engine::Point centreOf(const engine::ObjectPtr& o) {
    const engine::Rect b = o->contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
  }
  // A finger down and up at a content point, a frame after each.
  void tapAt(engine::Point p) {
    engine::input().touch(engine::TouchPhase::Began, p.x, p.y);
    harness->frame();
    engine::input().touch(engine::TouchPhase::Ended, p.x, p.y);
    harness->frame();
  }
};

}  // namespace browsertest
