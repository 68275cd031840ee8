// Button item: reading the label and pictures, making the platform button.
#include "app/core/booksystem/sceneitems/buttonitem.h"

#include "app/globals.h"
#include "app/util/boundednumber.h"
#include "app/util/localize.h"
#include "app/util/tablehelper.h"
#include "app/util/xmlparser.h"

namespace fabula {
namespace {

// Reads a button element into an options record and makes one push button from it, inside a group
// that is returned for placing. The options are filled before the button is created, since it is
// built from them; later changes go through the setters, which forward to the button if there is
// one. A missing label colour becomes white, and a given one is always opaque.
engine::Color colour(const XmlNode& el, const char* key) {
  auto v = el.attr(key);
  if (!v) return {1, 1, 1, 1};
  const RGB c = hex2rgb(*v);
  return {c.r, c.g, c.b, 1};
}

}  // namespace

engine::ObjectPtr ButtonItem::build(const std::string& id, const XmlNodePtr& element,
                                    const std::string& resourcesPath, engine::Folder basePath,
                                    const SceneItemPtr& parent) {
  pItemXML = element;
  pParentItem = parent;
  pGroup =
      engine::Group::create();  // no anchor of its own: the button stays centred on the position
  pDisplayGroup = pGroup;

  // Without an element these defaults still produce a button, so the setters have something to act
  // on.
  engine::ButtonOptions o;
  o.base = basePath;
  if (element) {
    const XmlNode& el = *element;
    o.width = static_cast<float>(boundedAttr(el, "@width").value_or(0));
    o.height = static_cast<float>(boundedAttr(el, "@height").value_or(0));
    o.id = el.attr("@id").value_or("");
    // The path is joined only when a picture is named; otherwise the prefix alone would be taken
    // for a file.
    if (auto normal = el.childValue("btnimage")) o.defaultFile = resourcesPath + *normal;
    if (auto over = el.childValue("btnimageover")) o.overFile = resourcesPath + *over;
    if (auto* label = el.first("btnlabel")) {
      // Without _ the label is empty, but its font, size and colours are still read, so a later
      // setLabel has them.
      o.label = _ ? _->getTranslationFromXML(*label) : std::string();
      o.labelAlign = engine::textAlignFromName(label->attr("@align").value_or("center"));
      o.font = label->attr("@font").value_or("");
      o.fontSize = static_cast<float>(boundedAttr(*label, "@fontsize").value_or(12));
      o.labelColor = colour(*label, "@color");
      o.labelOverColor = colour(*label, "@colorover");
    }
  }
  pMainObj = engine::PushButton::create(o);
  pMainObj->setPosition(0, 0);  // anchored at its centre: edges at -width/2 and -height/2
  pId = id;
  pGroup->insert(pMainObj);
  return pGroup;
}

void ButtonItem::setEnabled(bool enabled) {
  // Recorded even when there is no button to pass it to.
  pEnabled = enabled;
  if (pMainObj) pMainObj->setEnabled(enabled);
}

void ButtonItem::setLabel(const std::string& text) {
  if (pMainObj) pMainObj->setLabel(text);
}

void ButtonItem::destroy() {
  if (pMainObj) pMainObj->removeSelf();
  if (pGroup) pGroup->removeSelf();
  pMainObj.reset();
  pGroup.reset();
  pDisplayGroup.reset();
}

}  // namespace fabula
