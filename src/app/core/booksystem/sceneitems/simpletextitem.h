// The simple text item: one translated text wrapped at a width, aligned on its position,
// with colour, rotation and an optional drop shadow; screens change its text and colour.
#pragma once

#include "app/core/booksystem/sceneitem.h"
#include "engine/display/text.h"

namespace fabula {

class SimpleTextItem : public SceneItem {
 public:
  SimpleTextItem() : SceneItem("simpletext") {}

  engine::ObjectPtr build(const std::string& id, const XmlNodePtr& element,
                          const std::string& resourcesPath, engine::Folder basePath,
                          const SceneItemPtr& parent) override;
  // The string is shown as given ("{linebreak}" stays as written); the alignment point stays put.
  void changeText(const std::string& text);
  void setTextColor(float r, float g, float b);
  void destroy() override;

  engine::GroupPtr pGroup;  // pDisplayGroup as a group
  engine::TextPtr pMultiLineText;
  engine::TextPtr pMultiLineTextShadow;
  std::string pAlign = "center";
  std::string pVerticalAlign = "top";
  double pFontSize = 14;
  std::string pFont = "System";
  engine::Color pColor{1, 1, 1, 1};
  double pWidth = 500;
  double pRotation = 0;
  double pShadow = 0;
  double pShadowDistance = 5;
  double pShadowAngle = 90;

 private:
  void applyAnchors();
  engine::TextPtr makeText(const std::string& text) const;
};

}  // namespace fabula
