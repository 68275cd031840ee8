// A scene layer: builds the items of one `layer` element of a screen or tale description,
// places them on the 960 x 1332 design canvas centred in the visible area, and afterwards
// is the registry through which screens and triggers find the items by id.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/booksystem/sceneitem.h"
#include "engine/core/folders.h"
#include "engine/display/object.h"

namespace fabula {

class TriggersInterface;

// A group of items built by the layer itself; its anchor refers to its children's bounds,
// so position, anchor, rotation and scale move the content as one block.
class GroupItem : public SceneItem {
 public:
  GroupItem();
  // The layer fills the group; this only makes the display group.
  engine::ObjectPtr build(const std::string& id, const XmlNodePtr& element,
                          const std::string& resourcesPath, engine::Folder basePath,
                          const SceneItemPtr& parent) override;
  void destroy() override;

  std::vector<SceneItemPtr> pChildren;
};

// An item and its position (from 1) in the layer's list.
struct FoundItem {
  SceneItemPtr item;
  int position = 0;
};

class SceneLayer {
 public:
  SceneLayer();
  ~SceneLayer();
  SceneLayer(const SceneLayer&) = delete;
  SceneLayer& operator=(const SceneLayer&) = delete;

  // Builds every item of the element and returns the layer's display group.
  engine::GroupPtr build(const XmlNode& layer, const std::string& sceneId,
                         TriggersInterface* triggers, const std::string& resourcesPath,
                         engine::Folder resourcesBasePath);
  // Builds one item (and a group's children); nothing for a kind the layer does not know.
  std::optional<std::pair<engine::ObjectPtr, SceneItemPtr>> parseItem(const XmlNodePtr& element,
                                                                      const SceneItemPtr& parent);
  static TransitionSpec createTransition(const XmlNode& transition);

  std::optional<FoundItem> getItemById(const std::string& id) const;
  void destroyItemById(const std::string& id);
  // A second item from the first one's element under a new id, on top of the layer.
  SceneItemPtr clone(const std::string& id, const std::string& newId,
                     std::optional<double> x = std::nullopt,
                     std::optional<double> y = std::nullopt);
  void dispatchOnLoadEvent();
  void move(double distance, int orientation, double xOffset, double yOffset);
  const engine::GroupPtr& getDisplayGroup() const { return pDisplayGroup; }
  void destroy();

  engine::GroupPtr pDisplayGroup;
  std::vector<SceneItemPtr> pItems;
  std::string pId;
  std::string pSceneId;
  double pDeep = 0;
  double pYOffset = 0;
  double pRealXPosition = 0;
  engine::Point pOrigin;  // where build placed the layer's group
  TriggersInterface* pTriggersManager = nullptr;
  std::string pResourcesPath;
  engine::Folder pResourcesBasePath = engine::Folder::Resource;
  std::string pType = "layer";

 private:
  SceneItemPtr makeItem(const std::string& type) const;
};

}  // namespace fabula
