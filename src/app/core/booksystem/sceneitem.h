// The common shape of every item a scene layer builds from its description: id, kind, the
// display object screens and triggers attach to, the enclosing group, named transitions.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/folders.h"
#include "engine/display/object.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"

namespace fabula {

class XmlNode;
using XmlNodePtr = std::shared_ptr<XmlNode>;

// The parameters of one property tween of an item's display object; absent ones are left out.
struct TransitionSpec {
  std::optional<double> x, y, xScale, yScale, rotation, alpha;
  std::optional<double> time, delay;  // ms
  std::optional<engine::Ease> ease;   // unset: the tween's default (linear)

  engine::TweenProps props() const;
  // Duration, delay and curve; what the transition leaves out keeps the tween's defaults.
  engine::TweenOptions options() const;
};

using TransitionMap = std::map<std::string, TransitionSpec>;

// The curve of one of the sixteen names description files may use ("easeIn" ...
// "easeOutInBounce"); any other name gives nothing.
std::optional<engine::Ease> transitionEase(const std::string& name);

class SceneItem : public std::enable_shared_from_this<SceneItem> {
 public:
  explicit SceneItem(std::string type) : pType(std::move(type)) {}
  virtual ~SceneItem() = default;
  SceneItem(const SceneItem&) = delete;
  SceneItem& operator=(const SceneItem&) = delete;

  // Builds the item's visuals from its element and returns the display object the layer
  // places. Files are `resourcesPath` + name, looked up in `basePath`.
  virtual engine::ObjectPtr build(const std::string& id, const XmlNodePtr& element,
                                  const std::string& resourcesPath, engine::Folder basePath,
                                  const std::shared_ptr<SceneItem>& parent) = 0;
  // Releases the visuals and stops whatever the item runs. Safe to call twice.
  virtual void destroy() = 0;

  std::string pId;
  std::string pType;
  engine::ObjectPtr pDisplayGroup;
  std::weak_ptr<SceneItem> pParentItem;
  std::optional<TransitionMap> pTransitions;
  XmlNodePtr pItemXML;
};

using SceneItemPtr = std::shared_ptr<SceneItem>;

// An item that is only an id and a display object of its own, built by code rather than
// from a description: the tale view ("mainScene") and its pages take part in triggers so.
class PlainItem : public SceneItem {
 public:
  PlainItem(std::string type, std::string id, engine::ObjectPtr displayObject)
      : SceneItem(std::move(type)) {
    pId = std::move(id);
    pDisplayGroup = std::move(displayObject);
  }
  engine::ObjectPtr build(const std::string&, const XmlNodePtr&, const std::string&, engine::Folder,
                          const std::shared_ptr<SceneItem>&) override {
    return pDisplayGroup;
  }
  void destroy() override {}
};

}  // namespace fabula
