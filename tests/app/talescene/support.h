// Shared set-up of the tale tests: the menu tests' headless device and stores, the tale's
// services (book, sounds, code animations), every scene registered, and a small tale written
// into the documents folder so each test says exactly which scenes, pages and actions it has.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "../menus/support.h"
#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/codeanimationmanager.h"
#include "app/core/booksystem/scenes/talescenes.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/scenes/boardscenes.h"
#include "app/util/tablehelper.h"

namespace taletest {

class TaleTest : public menutest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    fabula::th = std::make_shared<fabula::TableHelper>();
    fabula::gSoundManager = std::make_shared<fabula::SoundManager>();
    fabula::gSoundManager->init();
    fabula::gCodeAnimationsManager = std::make_shared<fabula::CodeAnimationManager>();
    fabula::gBookManager = std::make_shared<fabula::BookManager>();
    fabula::registerBoardScenes();
    fabula::registerTaleScenes();
  }
  void TearDown() override {
    engine::runtime().scenes().removeAll();
    fabula::gBookManager.reset();
    fabula::gCodeAnimationsManager.reset();
    fabula::gSoundManager.reset();
    fabula::th.reset();
    MenuTest::TearDown();
  }

  // Writes book.xml with these scene elements into documents/library/test/ and loads it.
  void loadBook(const std::string& scenes) {
    const std::string folder = documents + "/library/test";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/book.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<book id=\"test\">"
        << "<author>Tester</author><scenes>" << scenes << "</scenes></book>";
    fabula::gBookManager->loadFromFile("book.xml", "library/test/", engine::Folder::Documents);
  }
  // A scene with one page and one layer holding `items`.
  static std::string scene(
      const std::string& id, const std::string& items = "", const std::string& extra = "",
      const std::string& pages = "<page id=\"p1\" bound1=\"0\" bound2=\"960\"/>") {
    return "<scene id=\"" + id + "\" type=\"bookscene\" browse=\"1\" " + extra + "><pages>" +
           pages + "</pages><layers><layer id=\"l1\" deep=\"1\">" + items +
           "</layer></layers></scene>";
  }
  static std::string image(const std::string& id, const std::string& extra = "", int left = 480,
                           int top = 666) {
    return "<item type=\"image\" id=\"" + id + "\" left=\"" + std::to_string(left) + "\" top=\"" +
           std::to_string(top) + "\" width=\"200\" height=\"200\" " + extra +
           "><file>none.png</file></item>";
  }

  std::string current() { return scenes().getSceneName("current"); }
  std::string overlay() { return scenes().getSceneName("overlay"); }
  // Runs until a fresh tale view is on screen and settled.
  bool untilTaleView(double ms = 3000) {
    return runUntil(
        [&] {
          return current() == "bookscene" && !scenes().isTransitioning() && !scenes().hasPending();
        },
        ms);
  }
};

}  // namespace taletest
