// The tale definition: loading book.xml, the scene list and lookups, the localized getters,
// the messages for missing and broken files, and writing the kept tree back out.
#include "app/core/booksystem/bookmanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/util/localize.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;
using fabula::BookManager;

namespace {

// Each test gets its own documents folder, the fixture tales as resources, and the log lines
// collected for checking.
class Book : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = std::string(FABULA_TEST_OUT) + "/" + info->test_suite_name() + "." + info->name();
    // Clears what an earlier run saved, so a file found later was written by this test.
    fs::remove_all(root);
    // Some tests point the resource folder elsewhere and TearDown does not put it back; setting it
    // here for each test keeps them independent.
    engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/tests/app/book/fixtures");
    engine::folders().setDocumentsDir(root + "/docs");
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
    // The localized getters take their language from this global, so it has to exist before a
    // title is asked for.
    fabula::_ = std::make_shared<fabula::Localize>("en");
  }
  void TearDown() override {
    fabula::_.reset();
    engine::setLogSink({});
  }
  // The tale's folder is passed with its closing slash and kept in that form as pResourcesPath.
  void load(BookManager& b, const std::string& tale) {
    b.loadFromFile("book.xml", "library/" + tale + "/", engine::Folder::Resource);
  }

  std::string root;
  std::vector<std::string> lines;
};

TEST_F(Book, LoadsTheDefinition) {
  BookManager b;
  EXPECT_EQ(b.pBasePath, engine::Folder::Documents);
  EXPECT_EQ(b.pResourcesPath, "");
  load(b, "cuento");
  // The streamed line is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(lines.empty()) << lines.front();
  EXPECT_EQ(b.pId, "cuento");
  EXPECT_EQ(b.pResourcesPath, "library/cuento/");
  EXPECT_EQ(b.pBasePath, engine::Folder::Resource);
  EXPECT_EQ(b.getAuthor(), "Ana & Luis");
  EXPECT_EQ(b.getTitle(), "The tale");
  EXPECT_EQ(b.getDescription(), "A short tale.");
  EXPECT_EQ(b.getCollection(), "Cuentos");  // a single translation serves every language
  fabula::_->setLanguage("es");
  EXPECT_EQ(b.getTitle(), "El cuento");
  fabula::_->setLanguage("de");  // not offered: the default language
  EXPECT_EQ(b.getTitle(), "The tale");

  ASSERT_EQ(b.pScenes.size(), 4u);
  // The repeated id is deliberate: loading keeps both scenes in file order, and the lookup test
  // relies on the duplicate.
  const char* ids[] = {"uno", "dos", "tres", "dos"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(b.pScenes[i].id, ids[i]);
    ASSERT_TRUE(b.pScenes[i].XML);
    EXPECT_EQ(b.pScenes[i].XML->name(), "scene");
  }
  // The fourth scene shares its id with the second but not its type, which tells the two apart.
  EXPECT_EQ(b.pScenes[3].type, "otherscene");
  EXPECT_EQ(b.pCurrentScene, 0);
  EXPECT_FALSE(b.pSceneId);
  // The kept elements are the tree's own nodes.
  ASSERT_TRUE(b.pScenes[0].XML->first("pages"));
}

TEST_F(Book, GetSceneByIdGivesTheFirstMatchAndItsPosition) {
  BookManager b;
  load(b, "cuento");
  struct Case {
    const char* id;
    // Positions count from 1, so 0 is free to mean that no scene should be found.
    int position;
  } cases[] = {{"uno", 1}, {"dos", 2}, {"tres", 3}, {"cuatro", 0}, {"", 0}};
  for (const auto& c : cases) {
    auto found = b.getSceneById(c.id);
    if (c.position == 0) {
      EXPECT_FALSE(found) << c.id;
      continue;
    }
    ASSERT_TRUE(found) << c.id;
    EXPECT_EQ(found->position, c.position);
    // The lookup hands out the element kept in pScenes, not a copy, so a change made through
    // either is seen by both.
    EXPECT_EQ(found->scene, b.pScenes[static_cast<size_t>(c.position - 1)].XML);
  }
  // Type bookscene belongs to the second scene; the later one with this id is an otherscene.
  EXPECT_EQ(b.getSceneById("dos")->scene->attr("@type"), "bookscene");
}

TEST_F(Book, AMissingFileLeavesNoScenes) {
  BookManager b;
  load(b, "nada");
  // Two lines are expected: the reader's with the full path, then the manager's with the bare file
  // name.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("library/nada/book.xml"), std::string::npos);  // the reader's reason
  EXPECT_EQ(lines[1], "[Book Manager] - Error: Book file doesn't exist: book.xml");
  EXPECT_TRUE(b.pScenes.empty());
  EXPECT_EQ(b.getTitle(), "");
  EXPECT_EQ(b.getAuthor(), "");
  // The folder is recorded even when loading fails, so a filled path does not mean a book is
  // loaded.
  EXPECT_EQ(b.pResourcesPath, "library/nada/");
  EXPECT_FALSE(b.getSceneById("uno"));
}

TEST_F(Book, AMalformedFileIsReportedOnceAndLeavesNoScenes) {
  BookManager b;
  load(b, "roto");
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 tests only the start of the line, which leaves the parser's reason in
  // the brackets free to vary.
  EXPECT_EQ(lines[0].rfind("[Book Manager] - Error: Book file cannot be read: book.xml (", 0), 0u)
      << lines[0];
  EXPECT_TRUE(b.pScenes.empty());
  EXPECT_FALSE(b.pBookXML);
}

// Having no scenes is reported, but the rest of the definition is still read: the message carries
// the id and the author is available.
TEST_F(Book, ABookWithoutScenesSaysSo) {
  BookManager b;
  load(b, "vacio");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[Book Manager] - Error: Book has no scenes: vacio");
  EXPECT_EQ(b.getAuthor(), "Nadie");
  EXPECT_EQ(b.getTitle(), "");
}

// The second load fails, and even so the four scenes of the first are gone; a failed load does not
// fall back to the earlier book.
TEST_F(Book, ReloadingReplacesTheScenes) {
  BookManager b;
  load(b, "cuento");
  load(b, "nada");
  EXPECT_TRUE(b.pScenes.empty());
}

TEST_F(Book, SaveWritesTheKeptTreeWithItsChanges) {
  BookManager b;
  load(b, "cuento");
  // Scenes point into the kept tree, so this change reaches the saved file without being copied
  // back.
  b.pScenes[2].XML->addProperty("seen", "1");
  b.saveBookToFile();
  EXPECT_TRUE(lines.empty());
  const std::string saved = root + "/docs/modifiedscenes.xml";
  ASSERT_TRUE(fs::exists(saved));

  // Read back, it is the same tale with the change.
  engine::folders().setResourceDir(root + "/docs");
  // A fresh manager, so everything checked below comes from the file and not from memory.
  BookManager again;
  // The saved file lies directly in the folder, hence the empty path.
  again.loadFromFile("modifiedscenes.xml", "", engine::Folder::Resource);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(again.pId, "cuento");
  // The ampersand shows that special characters are escaped on writing and restored on reading.
  EXPECT_EQ(again.getAuthor(), "Ana & Luis");
  ASSERT_EQ(again.pScenes.size(), 4u);
  EXPECT_EQ(again.pScenes[2].XML->attr("@seen"), "1");
  EXPECT_EQ(again.getTitle(), "The tale");

  BookManager none;
  // Saving with no book loaded logs one line; the list was empty until here, so that line comes
  // from this call.
  none.saveBookToFile();
  ASSERT_EQ(lines.size(), 1u);
}

TEST_F(Book, TheShippedTaleLoads) {
  engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
  auto tale = engine::readFile(engine::folders().path(engine::Folder::Resource, "taleId.txt"));
  ASSERT_TRUE(tale);
  // Cuts the id at the first line ending of either kind; with none, find_first_of gives npos and
  // the whole text is used.
  const std::string id = tale->substr(0, tale->find_first_of("\r\n"));
  BookManager b;
  load(b, id);
  EXPECT_TRUE(lines.empty()) << lines.front();
  EXPECT_EQ(b.pId, id);
  // This count is tied to the shipped book.xml and has to change along with its scenes.
  EXPECT_EQ(b.pScenes.size(), 15u);
  EXPECT_FALSE(b.getTitle().empty());
  for (const auto& s : b.pScenes) EXPECT_EQ(s.type, "bookscene") << s.id;
}

}  // namespace
