// Shared set-up of the read-book and finish-tale popup tests: the menu tests' headless device
// and stores, the shipped tale loaded into the book manager, and stand-ins for the screens the
// popups lead to, so each test sees where a way on went without building the tale's views.
#pragma once

#include <memory>
#include <string>

#include "../menus/support.h"
#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/scenelayer.h"
#include "app/util/tablehelper.h"
#include "engine/display/shapes.h"

namespace readbooktest {

using Below = menutest::Below;

// Stands in for a screen a popup leads to; keeps the parameters it was given.
class Target : public engine::Scene {
 public:
  void create(const engine::SceneParams& params) override { received = params; }
  engine::SceneParams received;
};

class ReadBookTest : public menutest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    fabula::th = std::make_shared<fabula::TableHelper>();
    fabula::gBookManager = std::make_shared<fabula::BookManager>();
    fabula::gBookManager->loadFromFile("book.xml", "library/" + fabula::gConfig->pTaleId + "/",
                                       engine::Folder::Resource);
    scenes().registerScene<Below>("below");
    scenes().registerScene<Target>("loading");
    scenes().registerScene<Target>("choosepuzzle");
    scenes().gotoScene("below");
    harness->frame();
  }
  void TearDown() override {
    engine::runtime().scenes().removeAll();
    fabula::gBookManager.reset();
    fabula::th.reset();
    MenuTest::TearDown();
  }

  // Shows the popup as its callers do (modal, 200 ms fade) and waits for its entrance.
  template <class Popup>
  std::shared_ptr<Popup> open(const std::string& name) {
    scenes().showOverlay(name,
                         engine::SceneOptions{.effect = "fade", .time = 200, .isModal = true});
    harness->wait(1300);
    return std::dynamic_pointer_cast<Popup>(scenes().getScene(name));
  }
  std::shared_ptr<Below> below() {
    return std::dynamic_pointer_cast<Below>(scenes().getScene("below"));
  }
  std::string current() { return scenes().getSceneName("current"); }
  std::string overlay() { return scenes().getSceneName("overlay"); }
  bool settled() { return !scenes().isTransitioning() && !scenes().hasPending(); }

  // A tap on a display object where it is now (`above` aims higher on one that rises).
  void tapOn(const engine::ObjectPtr& o, float above = 0) {
    const engine::Point p = canvasPoint(o);
    harness->tap(p.x, p.y - above);
  }
  int count(const std::string& part) const {
    int n = 0;
    for (const auto& c : mixer->calls()) n += c.find(part) != std::string::npos;
    return n;
  }
};

}  // namespace readbooktest
