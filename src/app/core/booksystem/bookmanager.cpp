// Reading the tale definition and its getters.
#include "app/core/booksystem/bookmanager.h"

#include "app/globals.h"
#include "app/util/localize.h"
#include "engine/core/log.h"

namespace fabula {
namespace {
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
  XmlParseResult r = parser.readFile(path, baseFolder);
  if (!r) {
    engine::log(std::string(kTag) + "Error: Book file cannot be read: " + fileName + " (" +
                r.error + ")");
    return;
  }
  pBookXML = r.document;
  parseBook(*pBookXML);
}

void BookManager::parseBook(const XmlNode& document) {
  const XmlNode* book = document.name() == "book" ? &document : document.first("book");
  pScenes.clear();
  if (!book) {
    engine::log(std::string(kTag) + "Error: Book file has no book element");
    return;
  }
  pId = book->attr("@id").value_or("");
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
    for (const auto& scene : scenes->child("scene"))
      pScenes.push_back(
          {scene->attr("@id").value_or(""), scene->attr("@type").value_or(""), scene});
  }
  if (pScenes.empty()) engine::log(std::string(kTag) + "Error: Book has no scenes: " + pId);
}

std::optional<FoundScene> BookManager::getSceneById(const std::string& id) const {
  for (std::size_t i = 0; i < pScenes.size(); ++i)
    if (pScenes[i].id == id) return FoundScene{pScenes[i].XML, static_cast<int>(i) + 1};
  return std::nullopt;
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
  return pAuthor && pAuthor->value() ? *pAuthor->value() : std::string();
}

std::string BookManager::localized(const XmlNodePtr& element) const {
  if (!element || !_) return {};
  return _->getTranslationFromXML(*element);
}

std::string BookManager::getTitle() const { return localized(pTitle); }
std::string BookManager::getDescription() const { return localized(pDescription); }
std::string BookManager::getCollection() const { return localized(pCollection); }

}  // namespace fabula
