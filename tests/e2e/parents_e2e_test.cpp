// The way to the parents area end to end on the headless device with the real start-up and
// assets: the settings button opens the gate, a wrong digit and closing keep the adult out,
// the right digits let them in; there the interface language is changed to each language and
// back, and the back button leads home. Screenshots of the gate and the area at three sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/booksystem/config.h"
#include "app/globals.h"
#include "app/scenes/parentalgate.h"
#include "app/scenes/parentsarea.h"
#include "app_support.h"
#include "engine/core/folders.h"
#include "engine/system/launcher.h"

namespace {

namespace fs = std::filesystem;
using e2e::App;

// The unnamed namespace keeps this type apart from the photo test's own Device.
struct Device {
  int w, h;
  bool everyLanguage;  // also change the language to each one and back
};

class ParentsEndToEnd : public ::testing::TestWithParam<Device> {
 protected:
  // Each size gets a folder of its own, such as parents_750x1334, and it is emptied first so that
  // a language stored by an earlier run cannot be loaded. The global folders and display settings
  // are noted before the app is built, because building it may change them.
  void SetUp() override {
    const Device d = GetParam();
    out = std::string(FABULA_TEST_OUT) + "/parents_" + std::to_string(d.w) + "x" +
          std::to_string(d.h);
    fs::remove_all(out);
    fs::create_directories(out + "/documents");
    savedResources = engine::folders().resourceDir();
    savedDocuments = engine::folders().documentsDir();
    savedConfig = engine::displayConfig();
    // Addresses are collected instead of opened. The comma makes the lambda store the address and
    // then return true.
    engine::setUrlLauncher([this](const std::string& a) { return opened.push_back(a), true; });
    app = std::make_unique<App>(d.w, d.h, out + "/documents", out,
                                std::string(FABULA_SOURCE_DIR) + "/assets");
    ASSERT_TRUE(app->started);
  }
  // The launcher holds a pointer to this fixture, so it is cleared before the fixture goes away,
  // and after the app that could call it.
  void TearDown() override {
    app.reset();
    engine::setUrlLauncher({});
    engine::folders().setResourceDir(savedResources);
    engine::folders().setDocumentsDir(savedDocuments);
    engine::displayConfig() = savedConfig;
  }
  // An empty overlay name means no overlay. Pending scene changes count as unsettled too, so a
  // change that is queued but not yet begun does not pass as the end state.
  bool settledOn(const std::string& current, const std::string& overlay) {
    auto& s = app->scenes();
    return !s.isTransitioning() && !s.hasPending() && s.getSceneName("current") == current &&
           s.getSceneName("overlay") == overlay;
  }
  std::shared_ptr<fabula::ParentalGate> openGate() {
    EXPECT_TRUE(app->tapNamed("configbutton"));
    EXPECT_TRUE(app->runUntil([&] { return settledOn("choosepuzzle", "parentalgate"); }, 2000));
    return app->scene<fabula::ParentalGate>("parentalgate");
  }
  // Returns the first text directly inside the named group. A missing group or text gives a
  // bracketed note instead of a crash, so the failure shows up in the caller's comparison.
  std::string shownText(const std::string& id) {
    auto group = std::dynamic_pointer_cast<engine::Group>(app->find(id));
    if (!group) return "(no " + id + ")";
    for (const auto& c : group->children())
      if (auto t = std::dynamic_pointer_cast<engine::Text>(c)) return t->text();
    return "(no text in " + id + ")";
  }

  std::unique_ptr<App> app;
  std::vector<std::string> opened;
  std::string out, savedResources, savedDocuments;
  engine::DisplayConfig savedConfig;
};

TEST_P(ParentsEndToEnd, TheGateKeepsTheChildOutAndLetsTheAdultIn) {
  ASSERT_TRUE(app->runUntil([&] { return settledOn("choosepuzzle", ""); }, 6000));
  app->harness->wait(400);

  // Failed, then closed: back on the choice screen, no parents area.
  auto gate = openGate();
  ASSERT_TRUE(gate);
  app->shot("gate");
  // The wrong digit is made from the first right one and stays within 1 to 9: 4 gives 5, and 9
  // gives 1. It can never equal the right one.
  const auto first = gate->challenge();
  ASSERT_TRUE(app->tapNamed("button" + std::to_string(first[0] % 9 + 1)));
  app->shot("gate_wrong");
  EXPECT_EQ(app->plays("snap"), 1);
  ASSERT_TRUE(app->tapNamed("closebutton"));
  // The test gives up its own reference, so it does not keep the closed scene alive while it
  // waits.
  gate.reset();
  ASSERT_TRUE(app->runUntil([&] { return settledOn("choosepuzzle", ""); }, 2000));
  // Looks again after a while, so that a parents area opening late would be noticed as well.
  app->harness->wait(1500);
  EXPECT_EQ(app->scenes().getSceneName("current"), "choosepuzzle");
  EXPECT_FALSE(app->scenes().getScene("parentsarea"));

  // Passed.
  gate = openGate();
  ASSERT_TRUE(gate);
  // The digits come from the newly opened gate, not from the first one, and are tapped in the
  // order of its challenge.
  for (int d : gate->challenge()) ASSERT_TRUE(app->tapNamed("button" + std::to_string(d)));
  gate.reset();
  ASSERT_TRUE(app->runUntil([&] { return settledOn("parentsarea", ""); }, 3000));
  // One event in all, so the failed try before sent none.
  EXPECT_EQ(app->sink->count("parents_area"), 1);
  app->harness->wait(300);
  app->shot("parentsarea");

  if (GetParam().everyLanguage) {
    const std::string start = fabula::gConfig->getLanguage();
    std::vector<std::string> order;
    // The starting language goes last, so each tap asks for a language other than the current one
    // and the round ends where it began.
    for (const auto& l : fabula::gConfig->pAvailableLanguages)
      if (l != start) order.push_back(l);
    order.push_back(start);
    ASSERT_EQ(order.size(), 5u);
    std::vector<std::string> titles;
    for (const auto& code : order) {
      SCOPED_TRACE(code);
      // Changing the language is expected to bring a new scene object under the same name, so only
      // the pointer tells old from new. Holding the old one also keeps its memory from being
      // reused for the new scene, which could make the two look equal.
      auto before = app->scene<fabula::ParentsArea>("parentsarea");
      ASSERT_TRUE(app->tapNamed("language_" + code));
      ASSERT_TRUE(app->runUntil(
          [&] {
            return settledOn("parentsarea", "") &&
                   app->scene<fabula::ParentsArea>("parentsarea") != before;
          },
          2000));
      before.reset();
      EXPECT_EQ(fabula::gConfig->getLanguage(), code);
      // Loaded afresh to see what was stored, not what gConfig has in memory.
      fabula::Config saved("en");
      ASSERT_TRUE(saved.init());
      EXPECT_EQ(saved.getLanguage(), code);
      auto area = app->scene<fabula::ParentsArea>("parentsarea");
      // The chosen language's label has to be marked and the others unmarked.
      for (const auto& label : area->labels())
        EXPECT_EQ(label->pCurrent, label->pLang == code) << label->pLang;
      titles.push_back(shownText("areatitle"));
      app->harness->wait(200);
      app->shot("parentsarea_" + code);
    }
    // Five languages, five different titles.
    std::sort(titles.begin(), titles.end());
    // unique only finds equal neighbours, which is why the titles are sorted first. It returns the
    // end when there are none.
    EXPECT_EQ(std::unique(titles.begin(), titles.end()), titles.end());
    // One from the gate and one for each of the five language changes: 1 + 5 = 6.
    EXPECT_EQ(app->sink->count("parents_area"), 6);
  }

  // The store button on the default store, then home.
  ASSERT_TRUE(app->tapNamed("moreappsbutton"));
  // Whether an address is opened depends on the store: exactly one for "google", none otherwise.
  EXPECT_EQ(opened.size(), fabula::gStore == "google" ? 1u : 0u);
  ASSERT_TRUE(app->tapNamed("backbutton"));
  ASSERT_TRUE(app->runUntil([&] { return settledOn("choosepuzzle", ""); }, 2000));
  EXPECT_EQ(app->linesContaining("Error"), 0);
}

// Only the first size goes through the languages; the other two cover the gate, the area and the
// way home.
INSTANTIATE_TEST_SUITE_P(Devices, ParentsEndToEnd,
                         ::testing::Values(Device{750, 1334, true}, Device{1536, 2048, false},
                                           Device{1125, 2436, false}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
