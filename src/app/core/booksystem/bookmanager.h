// The tale: its definition read once from book.xml (title, author, the ordered tale scenes)
// and where the reader is in it. Moving between tale scenes builds on the reading state here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/scenes/scenenames.h"
#include "app/util/xmlparser.h"
#include "engine/core/folders.h"

namespace fabula {

// One tale scene as listed in the definition.
struct SceneEntry {
  std::string id;
  std::string type;
  XmlNodePtr XML;
};

// A tale scene's element and its position in the tale, from 1.
struct FoundScene {
  XmlNodePtr scene;
  int position = 0;
};

class BookManager {
 public:
  BookManager() = default;

  // Reads pResourcesPath + fileName from the base folder. A missing or unreadable file
  // prints one line and leaves the tale without scenes.
  void loadFromFile(const std::string& fileName, const std::string& contentFolder,
                    engine::Folder baseFolder);
  // Fills the fields from a parsed document (its `book` element).
  void parseBook(const XmlNode& document);
  // The first scene entry with that id; nothing when there is none.
  std::optional<FoundScene> getSceneById(const std::string& id) const;
  // Starts reading at the first tale scene: usage event, all audio stopped, scene 1 opened.
  void startReading();
  // Opens that tale scene through the loading scene; an unknown id prints one line and
  // changes nothing.
  void gotoScene(const std::string& id);
  // Opens the next tale scene (false) or, after the last one, the finish-tale popup (true).
  bool gotoNextScene();
  // Opens the previous tale scene (false), or does nothing on the first one (true).
  bool gotoPreviousScene();

  // Writes the kept book element, with any changes made since loading, to
  // "modifiedscenes.xml" in the documents folder.
  void saveBookToFile() const;

  std::string getAuthor() const;
  // The localized texts in the current language.
  std::string getTitle() const;
  std::string getDescription() const;
  std::string getCollection() const;

  static constexpr const char* kModifiedFileName = "modifiedscenes.xml";
  static constexpr const char* kFinishTalePopup = scenename::kFinishTalePopup;
  static constexpr double kSceneFadeMs = 400;
  static constexpr double kFinishFadeMs = 200;

  std::string pId;
  XmlNodePtr pAuthor;
  XmlNodePtr pTitle;
  XmlNodePtr pDescription;
  XmlNodePtr pCollection;
  std::vector<SceneEntry> pScenes;
  int pCurrentScene = 0;
  std::optional<std::string> pSceneId;
  std::string pResourcesPath;
  engine::Folder pBasePath = engine::Folder::Documents;
  XmlNodePtr pBookXML;

 private:
  std::string localized(const XmlNodePtr& element) const;
};

}  // namespace fabula
