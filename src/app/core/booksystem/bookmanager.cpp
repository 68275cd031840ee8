// Reading the tale definition and its getters.
#include "app/core/booksystem/bookmanager.h"

#include "app/core/booksystem/codeanimationmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/scenes/bookscene.h"
#include "app/core/booksystem/scenes/loading.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/globals.h"
#include "app/util/analytics.h"
#include "app/util/localize.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"

namespace fabula {
namespace {
// Reads the tale's definition into an ordered scene list and moves the reader through it.
// loadFromFile hands the parsed document to parseBook, which fills pScenes; it has to run before
// any of the moves. startReading, gotoNextScene and gotoPreviousScene all end in gotoScene, which
// passes the scene's element to the loading scene. They share pCurrentScene, a position counted
// from 1, where 0 means that no scene is open yet. The text getters read elements kept from the
// same document.
constexpr const char* kTag = "[Book Manager] - ";
}

void BookManager::loadFromFile(const std::string& fileName, const std::string& contentFolder,
                               engine::Folder baseFolder) {
  pBasePath = baseFolder;
  pResourcesPath = contentFolder;
  pScenes.clear();
  const std::string path = pResourcesPath + fileName;
  const XMLParser parser;
  if (!engine::fileExists(engine::folders().path(baseFolder, path))) {
    // The reader names the path; the tale says which of its files is missing.
    parser.loadFile(path, baseFolder);
    engine::log(std::string(kTag) + "Error: Book file doesn't exist: " + fileName);
    return;
  }
  // readFile is used here because its result carries the error text that the log line below
  // quotes.
  XmlParseResult r = parser.readFile(path, baseFolder);
  if (!r) {
    engine::log(std::string(kTag) + "Error: Book file cannot be read: " + fileName + " (" +
                r.error + ")");
    return;
  }
  // The document is kept as a member because saveBookToFile writes from it later.
  pBookXML = r.document;
  parseBook(*pBookXML);
}

void BookManager::parseBook(const XmlNode& document) {
  // The node passed in may be the book element itself or a document that holds one; saveBookToFile
  // makes the same choice.
  const XmlNode* book = document.name() == "book" ? &document : document.first("book");
  pScenes.clear();
  if (!book) {
    engine::log(std::string(kTag) + "Error: Book file has no book element");
    return;
  }
  pId = book->attr("@id").value_or("");
  // Takes the first child of that name. A missing element stays null, which the getters turn into
  // an empty text.
  auto element = [&](std::string_view name) {
    auto group = book->child(name);
    return group.empty() ? nullptr : group[0];
  };
  pAuthor = element("author");
  pDescription = element("description");
  pTitle = element("title");
  pCollection = element("collection");

  const XmlNode* scenes = book->first("scenes");
  if (scenes) {
    // File order is reading order: the scene at index 0 has position 1. A missing id or type
    // becomes an empty text and the scene still counts.
    for (const auto& scene : scenes->child("scene"))
      pScenes.push_back(
          {scene->attr("@id").value_or(""), scene->attr("@type").value_or(""), scene});
  }
  if (pScenes.empty()) engine::log(std::string(kTag) + "Error: Book has no scenes: " + pId);
}

std::optional<FoundScene> BookManager::getSceneById(const std::string& id) const {
  // Ids are compared exactly and the first match wins: with ids a, b, a, asking for "a" gives
  // position 1.
  for (std::size_t i = 0; i < pScenes.size(); ++i)
    if (pScenes[i].id == id) return FoundScene{pScenes[i].XML, static_cast<int>(i) + 1};
  return std::nullopt;
}

void BookManager::startReading() {
  const std::string mode = gConfig ? gConfig->getTaleMode() : std::string();
  const std::string text = gConfig ? gConfig->getTextLanguage() : std::string();
  const std::string voice = gConfig ? gConfig->getVoiceLanguage() : std::string();
  Analytics::logEvent(
      events::kStartReading,
      EventParams{{"tale_mode", mode},
                  {"text_language", text},
                  {"voice_language", voice},
                  {"language_mode", voice == text ? "same_languages" : "different_languages"}});
  // Position 0 makes gotoNextScene step to 1, the first scene.
  pCurrentScene = 0;
  engine::mixer().stop(0);
  gotoNextScene();
}

void BookManager::gotoScene(const std::string& id) {
  // The id is looked up before anything is stopped or stored, so an unknown one leaves the open
  // scene and the position as they were.
  const auto found = getSceneById(id);
  if (!found) {
    engine::log(std::string(kTag) + "Error: Scene not found: " + id);
    return;
  }
  if (gCodeAnimationsManager) gCodeAnimationsManager->destroy();
  pSceneId = found->scene->attr("@id").value_or(id);
  pCurrentScene = found->position;
  auto& scenes = engine::runtime().scenes();
  // Every tale scene opens through the same loading scene name, so the earlier one is removed
  // before it is entered again with this scene's element.
  scenes.removeScene(LoadingScene::kSceneName);
  engine::SceneOptions opts;
  opts.effect = "fade";
  opts.time = kSceneFadeMs;
  opts.params.set("sceneXML", found->scene);
  scenes.gotoScene(LoadingScene::kSceneName, std::move(opts));
}

bool BookManager::gotoNextScene() {
  if (pScenes.empty()) {
    engine::log(std::string(kTag) + "Error: Book has no scenes: " + pId);
    return true;
  }
  auto& scenes = engine::runtime().scenes();
  // With three scenes, position 3 ends here with the popup and position 2 goes on to open the
  // third. The position is not changed here, so gotoPreviousScene still works from the popup.
  if (pCurrentScene >= static_cast<int>(pScenes.size())) {
    // The cast gives null when the current scene is not a tale scene, and then there is nothing to
    // stop.
    if (auto view =
            std::dynamic_pointer_cast<BookScene>(scenes.getScene(scenes.getSceneName("current"))))
      view->stop();
    engine::SceneOptions opts;
    opts.effect = "fade";
    opts.time = kFinishFadeMs;
    opts.isModal = true;
    scenes.showOverlay(kFinishTalePopup, std::move(opts));
    return true;
  }
  if (gCodeAnimationsManager) gCodeAnimationsManager->destroy();
  if (gSoundManager) {
    gSoundManager->stopMusic();
    gSoundManager->stopAmbience();
  }
  // Position p sits at index p - 1, hence the subtraction after the step. gotoScene then sets the
  // position itself from the entry it finds.
  ++pCurrentScene;
  gotoScene(pScenes[static_cast<size_t>(pCurrentScene) - 1].id);
  return false;
}

bool BookManager::gotoPreviousScene() {
  const int previous = pCurrentScene - 1;
  // Position 1 gives 0 and position 0 gives -1, and both are refused. The upper test keeps the
  // index inside the list if a shorter or empty one was loaded meanwhile.
  if (previous < 1 || previous > static_cast<int>(pScenes.size())) return true;
  pCurrentScene = previous;
  gotoScene(pScenes[static_cast<size_t>(previous) - 1].id);
  return false;
}

void BookManager::saveBookToFile() const {
  const XmlNode* book = nullptr;
  if (pBookXML) book = pBookXML->name() == "book" ? pBookXML.get() : pBookXML->first("book");
  if (!book) {
    engine::log(std::string(kTag) + "Error: no book loaded to save");
    return;
  }
  XMLParser().saveXMLToFile(*book, kModifiedFileName, engine::Folder::Documents);
}

std::string BookManager::getAuthor() const {
  // The author is returned as written in the file, with no translation.
  return pAuthor && pAuthor->value() ? *pAuthor->value() : std::string();
}

std::string BookManager::localized(const XmlNodePtr& element) const {
  // Nothing is cached: each call asks for the text again, and the result is empty when the tale
  // lacks the element or `_` is not set.
  if (!element || !_) return {};
  return _->getTranslationFromXML(*element);
}

std::string BookManager::getTitle() const { return localized(pTitle); }
std::string BookManager::getDescription() const { return localized(pDescription); }
std::string BookManager::getCollection() const { return localized(pCollection); }

}  // namespace fabula
