// The button item: a push button centred on its position, with a normal and a pressed
// picture (or a label alone) and an optional translated label. It only shows the pressed
// state; screens and triggers attach what a tap does to its display group.
#pragma once

#include "app/core/booksystem/sceneitem.h"
#include "engine/widget/button.h"

namespace fabula {

class ButtonItem : public SceneItem {
 public:
  ButtonItem() : SceneItem("button") {}

  engine::ObjectPtr build(const std::string& id, const XmlNodePtr& element,
                          const std::string& resourcesPath, engine::Folder basePath,
                          const SceneItemPtr& parent) override;
  void setEnabled(bool enabled);
  void setLabel(const std::string& text);
  void destroy() override;

  engine::GroupPtr pGroup;  // pDisplayGroup as a group
  engine::PushButtonPtr pMainObj;
  bool pEnabled = true;
};

}  // namespace fabula
