// Paged text item: the pages it builds, narration preloaded under the scene's sound folder,
// cross-fades, handing over to the tale view at both ends, reset, and rapid paging.
#include "app/core/booksystem/sceneitems/textitem.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../scenelayer/support.h"
#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/scenelayer.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/core/booksystem/triggersinterface.h"

using fabula::TextItem;
using scenetest::element;

namespace {

// The three pages differ in what they lack: the first has everything, the second has no icon or
// title, and the third has no narration either. Only the first paragraph has a German text.
const char* kStory = R"(<item type="text" id="story" left="480" top="900"><pages>
  <page>
    <icon width="40" height="44" left="0" top="-120">slot.png</icon>
    <title left="0" top="-60" width="500" height="60" fontsize="30" color="#102030"><translation lang="en">The kite</translation></title>
    <paragraph left="0" top="0" width="640" fontsize="24" color="#3d2c55"><translation lang="en">Page one.</translation><translation lang="de">Seite eins.</translation></paragraph>
    <voiceoff>p1.mp3</voiceoff>
  </page>
  <page>
    <paragraph left="0" top="0" width="640" fontsize="24" color="#3d2c55"><translation lang="en">Page two.</translation></paragraph>
    <voiceoff>p2.mp3</voiceoff>
  </page>
  <page>
    <paragraph left="0" top="0" width="640" fontsize="24" color="#3d2c55"><translation lang="en">Page three.</translation></paragraph>
  </page>
</pages></item>)";

// Stands in for the tale view and writes each page turn as text, such as "-1400 leave". The sign
// of the speed gives the direction.
class RecordingView : public fabula::PageTurner {
 public:
  void changePage(double speed, bool allowLeave) override {
    calls.push_back(std::to_string(static_cast<int>(speed)) + (allowLeave ? " leave" : " stay"));
  }
  std::vector<std::string> calls;
};

// Swaps the shared narration hooks for recorders, so a test can read which sounds were preloaded
// and played without a sound manager. The items are built directly, with no layer around them.
class TextItemTest : public scenetest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    // A copy is needed here, because the reference taken next changes the shared hooks in place.
    saved = fabula::taleNarration();
    auto& n = fabula::taleNarration();
    n.soundFolder = [] { return std::string("library/chispa/scene3/sound/"); };
    // The recorders capture this fixture, so they must not stay installed after it is gone;
    // TearDown puts the saved hooks back.
    n.preload = [this](const std::string& id, const std::string& path) {
      preloads.push_back(id + " " + path);
    };
    n.playVoiceOff = [this](const std::string& id) { plays.push_back(id); };
  }
  void TearDown() override {
    fabula::taleNarration() = saved;
    SceneTest::TearDown();
  }
  // The id handed to the item is "story" whatever the XML says, which is why the test without
  // pages finds "story" in the log although its element is called "e".
  std::shared_ptr<TextItem> make(const std::string& xml = kStory) {
    auto item = std::make_shared<TextItem>();
    item->build("story", element(xml, "item"), "resource/parentalgate/", engine::Folder::Resource,
                nullptr);
    return item;
  }
  // Which pages are visible, as "1:1 2:0" style alpha list of the visible ones.
  static std::string shown(const TextItem& item) {
    // Hidden pages are left out, and the rest are listed with a number counted from one and their
    // alpha. A finished turn to page two reads "2:1.0", and the middle of a fade reads roughly
    // "1:0.5 2:0.5".
    std::string out;
    for (size_t i = 0; i < item.pPages.size(); ++i) {
      const auto& g = item.pPages[i].displayGroup;
      if (!g->isVisible()) continue;
      char buf[32];
      std::snprintf(buf, sizeof buf, "%s%zu:%.1f", out.empty() ? "" : " ", i + 1, g->alpha());
      out += buf;
    }
    return out;
  }
  fabula::TaleNarration saved;
  std::vector<std::string> preloads, plays;
  RecordingView view;
};

}  // namespace

TEST_F(TextItemTest, BuildsEveryPageShowsTheFirstAndPreloadsNarration) {
  auto item = make();
  EXPECT_EQ(item->pType, "textitem");
  ASSERT_EQ(item->pPages.size(), 3u);
  EXPECT_EQ(item->pCurrentPage, 1);
  EXPECT_EQ(shown(*item), "1:1.0");
  // The path is the sound folder, then the language, then the file name, and the bare file name
  // serves as the id. The third page has no narration, so two entries are expected for three
  // pages.
  EXPECT_EQ(preloads, (std::vector<std::string>{"p1.mp3 library/chispa/scene3/sound/en/p1.mp3",
                                                "p2.mp3 library/chispa/scene3/sound/en/p2.mp3"}));
  EXPECT_TRUE(plays.empty());  // building plays nothing

  const auto& first = item->pPages[0];
  EXPECT_EQ(first.voiceoff, "p1.mp3");
  ASSERT_TRUE(first.icon && first.title && first.paragraph);
  EXPECT_FALSE(first.icon->isEmpty());
  EXPECT_FLOAT_EQ(first.icon->width(), 40);
  EXPECT_FLOAT_EQ(first.icon->y(), -120);
  EXPECT_EQ(first.title->text(), "The kite");
  EXPECT_EQ(first.paragraph->text(), "Page one.");
  EXPECT_EQ(first.paragraph->align(), engine::TextAlign::Left);
  EXPECT_FLOAT_EQ(first.paragraph->wrapWidth(), 640);
  // The first two hex digits of #3d2c55 are the red part: 0x3d is 61, and 61 / 255 is about 0.24.
  EXPECT_FLOAT_EQ(first.paragraph->color().r, 0x3d / 255.f);
  // Icon, title, paragraph in that order, in the page's own group.
  EXPECT_EQ(first.displayGroup->child(0), first.icon);
  EXPECT_EQ(first.displayGroup->child(2), first.paragraph);
  EXPECT_TRUE(item->pPages[2].voiceoff.empty());
  EXPECT_FALSE(item->pPages[1].icon || item->pPages[1].title);
  // No layer took part here, so the item itself has applied its left value to its group.
  EXPECT_FLOAT_EQ(item->pGroup->x(), 480);

  // Narration follows the current language (in a tale scene, the text language).
  preloads.clear();
  // The language is read while an item is built, so a second item is made after the switch.
  fabula::_->setLanguage("de");
  auto german = make();
  EXPECT_EQ(preloads.front(), "p1.mp3 library/chispa/scene3/sound/de/p1.mp3");
  EXPECT_EQ(german->pPages[0].paragraph->text(), "Seite eins.");
}

TEST_F(TextItemTest, NextParagraphCrossFadesAndStartsTheNewNarration) {
  auto item = make();
  item->nextParagraph(nullptr, &view);
  // The page number and the narration change at once, before the clock has moved; only the picture
  // takes time.
  EXPECT_EQ(item->pCurrentPage, 2);
  EXPECT_EQ(plays, (std::vector<std::string>{"p2.mp3"}));
  // The fade runs on the test's clock. At 150 ms both alphas are near 0.5 and add up to 1, and by
  // 350 ms the fade is over.
  runFor(150);
  // Half way, both pages show, one fading out as the other fades in.
  ASSERT_TRUE(item->pPages[0].displayGroup->isVisible() &&
              item->pPages[1].displayGroup->isVisible());
  EXPECT_NEAR(item->pPages[0].displayGroup->alpha(), 0.5, 0.15);
  EXPECT_NEAR(item->pPages[0].displayGroup->alpha() + item->pPages[1].displayGroup->alpha(), 1,
              0.01);
  runFor(200);
  // The old page is missing from the list, so it was made invisible at the end and not merely
  // transparent.
  EXPECT_EQ(shown(*item), "2:1.0");
  EXPECT_TRUE(view.calls.empty());

  // A page without narration lets the running one go on: nothing is played or stopped.
  item->nextParagraph(nullptr, &view);
  runFor(300);
  EXPECT_EQ(shown(*item), "3:1.0");
  EXPECT_EQ(plays.size(), 1u);

  item->previousParagraph(nullptr, &view);
  runFor(300);
  EXPECT_EQ(item->pCurrentPage, 2);
  EXPECT_EQ(shown(*item), "2:1.0");
  // Going back to a page plays its narration again, so p2.mp3 is listed twice.
  EXPECT_EQ(plays, (std::vector<std::string>{"p2.mp3", "p2.mp3"}));
}

TEST_F(TextItemTest, PagingPastEitherEndTurnsTheTaleViewInstead) {
  auto item = make();
  item->previousParagraph(nullptr, &view);
  // Before the first page the item keeps its page and passes the turn on, with a negative speed
  // for backwards.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"-1400 leave"}));
  EXPECT_EQ(item->pCurrentPage, 1);
  EXPECT_EQ(shown(*item), "1:1.0");

  item->nextParagraph(nullptr, &view);
  // This second call comes while the first fade has not yet moved, and it still counts as a full
  // step to page three.
  item->nextParagraph(nullptr, &view);
  runFor(300);
  // Both records are emptied, so what follows comes from the call past the end alone.
  plays.clear();
  view.calls.clear();
  item->nextParagraph(nullptr, &view);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"1400 leave"}));
  EXPECT_EQ(item->pCurrentPage, 3);
  runFor(300);
  EXPECT_EQ(shown(*item), "3:1.0");
  EXPECT_TRUE(plays.empty());
  item->nextParagraph(nullptr, nullptr);  // no view: nothing happens
  EXPECT_EQ(item->pCurrentPage, 3);
}

TEST_F(TextItemTest, ResetShowsPageOneAtOnceAndPlaysItsNarration) {
  auto item = make();
  item->nextParagraph(nullptr, &view);
  item->nextParagraph(nullptr, &view);
  runFor(300);
  plays.clear();
  item->reset();
  EXPECT_EQ(item->pCurrentPage, 1);
  // Checked before the clock moves: reset switches without a fade, unlike paging.
  EXPECT_EQ(shown(*item), "1:1.0");
  EXPECT_EQ(plays, (std::vector<std::string>{"p1.mp3"}));
  // Lets leftover fades from the paging above run out, in case one would still change the pages.
  runFor(400);
  EXPECT_EQ(shown(*item), "1:1.0");

  // Reset in the middle of a fade leaves no half-faded page behind.
  item->nextParagraph(nullptr, &view);
  // 100 ms lies inside the fade, so both pages are partly visible when reset comes.
  runFor(100);
  item->reset();
  runFor(400);
  EXPECT_EQ(shown(*item), "1:1.0");
}

TEST_F(TextItemTest, RapidPagingNeverLeavesTheCurrentPageHidden) {
  auto item = make();
  item->nextParagraph(nullptr, &view);
  runFor(100);
  // Page one is still fading out when it becomes the current page again. The end of that older
  // fade must not hide it.
  item->previousParagraph(nullptr, &view);
  runFor(400);
  EXPECT_EQ(item->pCurrentPage, 1);
  EXPECT_EQ(shown(*item), "1:1.0");
}

TEST_F(TextItemTest, ItemWithoutPagesAndDestroy) {
  auto empty = make("<item type=\"text\" id=\"e\"/>");
  EXPECT_TRUE(empty->pPages.empty());
  // With nothing to show, reset reports an error and leaves it at that.
  empty->reset();
  EXPECT_EQ(lines.back(), "[Text Item] - Error: no pages to show: story");
  // With no pages, the first step forward is already past the end, so the turn goes to the view.
  empty->nextParagraph(nullptr, &view);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"1400 leave"}));

  auto item = make();
  // These pointers keep the objects alive past destroy, so that their state can be checked
  // afterwards.
  auto group = item->pGroup;
  auto page = item->pPages[0].displayGroup;
  auto paragraph = item->pPages[0].paragraph;
  // Starts a fade, so that destroy happens while tweens are running.
  item->nextParagraph(nullptr, &view);
  item->destroy();
  EXPECT_TRUE(item->pPages.empty());
  EXPECT_TRUE(group->isRemoved());
  EXPECT_TRUE(page->isRemoved());
  EXPECT_TRUE(paragraph->isRemoved());
  EXPECT_EQ(page->numChildren(), 0u);
  runFor(400);  // the fade that was running ends without calling back
  EXPECT_EQ(engine::runtime().tweens().count(), 0u);
}

TEST_F(TextItemTest, BuiltByTheLayerAsKindText) {
  fabula::SceneLayer layer;
  layer.build(*element(std::string("<layer>") + kStory + "</layer>"), "scene3", nullptr,
              "resource/parentalgate/", engine::Folder::Resource);
  auto found = layer.getItemById("story");
  ASSERT_TRUE(found);
  // The XML kind is "text" while the built item calls itself "textitem", so code that looks at
  // pType must use the second name.
  EXPECT_EQ(found->item->pType, "textitem");
  // The dynamic cast checks the real class, which the type text alone does not prove.
  EXPECT_TRUE(std::dynamic_pointer_cast<TextItem>(found->item));
  layer.destroy();
}

// Without test recorders, narration goes through the tale's sound manager, from the current
// tale scene's sound folder.
TEST_F(TextItemTest, NarrationGoesThroughTheTaleSoundManager) {
  namespace fs = std::filesystem;
  fabula::taleNarration() = saved;  // the shipped wiring
  const std::string docs = std::string(FABULA_TEST_OUT) + "/narration";
  // Clears what an earlier run left behind, since copy_file with its default options fails when
  // the target already exists.
  fs::remove_all(docs);
  engine::folders().setDocumentsDir(docs);
  // The folders mirror how the sound path is put together: the resources path, the scene id,
  // "sound", then the language.
  fs::create_directories(docs + "/tale/scene3/sound/en");
  const std::string sample =
      std::string(FABULA_SOURCE_DIR) + "/assets/library/chispa/sound/en/fx_chirp.mp3";
  // Both pages use the same recording; the test tells them apart by file name.
  fs::copy_file(sample, docs + "/tale/scene3/sound/en/p1.mp3");
  fs::copy_file(sample, docs + "/tale/scene3/sound/en/p2.mp3");
  // Icons come from the tale's base folder too.
  fs::create_directories(docs + "/resource/parentalgate");
  fs::copy_file(std::string(FABULA_SOURCE_DIR) + "/assets/resource/parentalgate/slot.png",
                docs + "/resource/parentalgate/slot.png");

  fabula::gBookManager = std::make_shared<fabula::BookManager>();
  // These three values together name the current scene's folder, tale/scene3 under the documents
  // folder.
  fabula::gBookManager->pResourcesPath = "tale/";
  fabula::gBookManager->pSceneId = "scene3";
  fabula::gBookManager->pBasePath = engine::Folder::Documents;
  fabula::gSoundManager = std::make_shared<fabula::SoundManager>();

  // Resources point to a folder that was not created while the item is built, so the icon can only
  // be found through the tale's base folder.
  engine::folders().setResourceDir(docs + "/no-resources");
  auto item = make();
  EXPECT_FALSE(item->pPages[0].icon->isEmpty());
  engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
  // Building alone has registered both sounds under their file names, before a page is turned.
  EXPECT_TRUE(fabula::gSoundManager->getHandlerById("p1.mp3"));
  EXPECT_TRUE(fabula::gSoundManager->getHandlerById("p2.mp3"));
  // Drops the calls made during the build, so a match below comes from turning the page.
  mixer->clearCalls();
  item->nextParagraph(nullptr, &view);
  EXPECT_TRUE(mixer->isPlaying(3));  // the narration channel
  // The mixer's calls are kept as text, and "play" must stand in the same entry as p2.mp3 to
  // count.
  bool playedP2 = false;
  for (const auto& c : mixer->calls())
    playedP2 =
        playedP2 || (c.find("play") != std::string::npos && c.find("p2.mp3") != std::string::npos);
  EXPECT_TRUE(playedP2);

  item->destroy();
  // The managers are global, so they are emptied here to keep the scene out of later tests.
  fabula::gSoundManager.reset();
  fabula::gBookManager.reset();
}
