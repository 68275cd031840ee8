// Screen pattern: language, description file, layer, tap handlers.
#include "app/scenes/screenbase.h"

#include "app/core/booksystem/config.h"
#include "app/globals.h"
#include "app/util/localize.h"
#include "app/util/xmlparser.h"
#include "engine/core/log.h"

namespace fabula {

// Builds a screen from its description file and gives access to its controls. buildFromFile sets
// the interface language, reads the file, builds the layer and inserts its group into `into` or
// the view; item and onTap then find controls by id, so they are of use only after it has
// succeeded.
bool ScreenBase::buildFromFile(const std::string& file, const std::string& resourcesPath,
                               engine::GroupPtr into) {
  if (_ && gConfig) _->setLanguage(gConfig->getLanguage());
  // Made before the file is read, so a layer that is not null does not prove the build succeeded;
  // the return value does.
  pSceneLayer = std::make_shared<SceneLayer>();

  XmlParseResult read = XMLParser::newParser().readFile(file, engine::Folder::Resource);
  if (!read) {
    // The reader's reason for a file that is there but does not parse names no file.
    const std::string path = engine::folders().path(engine::Folder::Resource, file);
    // The path is put in front only when the reader's message does not already begin with it.
    engine::log(read.error.rfind(path, 0) == 0 ? read.error : path + ": " + read.error);
    engine::log("Error: Scene XML file doesn't exist");
    return false;
  }
  const XmlNodePtr& document = read.document;
  XmlNode* scene = document->first("scene");
  XmlNode* layer = scene ? scene->first("layer") : nullptr;
  if (!layer) {
    engine::log("Error: Scene XML file has no scene layer: " + file);
    return false;
  }
  auto group = pSceneLayer->build(*layer, scene->attr("@id").value_or(""), nullptr, resourcesPath,
                                  engine::Folder::Resource);
  if (!into) into = view;
  if (into) into->insert(group);
  return true;
}

SceneItemPtr ScreenBase::item(const std::string& id) const {
  if (!pSceneLayer) return nullptr;
  auto found = pSceneLayer->getItemById(id);
  return found ? found->item : nullptr;
}

bool ScreenBase::onTap(const std::string& id, std::function<void()> handler) {
  auto control = item(id);
  if (!control || !control->pDisplayGroup) return false;
  control->pDisplayGroup->setTapHandler([handler = std::move(handler)](const engine::TouchEvent&) {
    // Played before the handler, which may leave the screen.
    playTapSound();
    if (handler) handler();
    return true;
  });
  return true;
}

void ScreenBase::destroy() {
  if (pSceneLayer) pSceneLayer->destroy();
  pSceneLayer.reset();
}

}  // namespace fabula
