// The text-field item: a single-line input with a translated placeholder that it shows as
// its text until the user types, a byte limit, and a password mode that hides the entry.
// Its display object is the field itself, not a group.
#pragma once

#include "app/core/booksystem/sceneitem.h"
#include "engine/widget/textfield.h"

namespace fabula {

class TextFieldItem : public SceneItem {
 public:
  TextFieldItem() : SceneItem("textfield") {}

  // Paths are not used: a field names no files.
  engine::ObjectPtr build(const std::string& id, const XmlNodePtr& element,
                          const std::string& resourcesPath, engine::Folder basePath,
                          const SceneItemPtr& parent) override;
  void onTextHandler(const engine::TextFieldEvent& event);
  void destroy() override;

  // The size factor of the field's text on this device.
  static double sizeFactor();

  engine::TextFieldPtr pField;  // pDisplayGroup as a field
  std::string pWildCard;
  std::size_t pMaxChars = 1000;
  bool pIsPassword = false;
};

}  // namespace fabula
