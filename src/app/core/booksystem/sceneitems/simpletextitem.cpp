// Simple text item: reading its attributes, the text and its shadow, anchoring by alignment.
#include "app/core/booksystem/sceneitems/simpletextitem.h"

#include <cmath>
#include <numbers>

#include "app/globals.h"
#include "app/util/boundednumber.h"
#include "app/util/localize.h"
#include "app/util/tablehelper.h"
#include "app/util/xmlparser.h"

namespace fabula {
namespace {

// Builds one text, with a shadow copy behind it if asked for, from an element's attributes, and
// lets callers change its words and colour later. The attributes overwrite the member defaults
// first, because makeText and applyAnchors read those members rather than the element. Text and
// shadow take the same font, width, rotation and anchors, so they differ by offset, colour and
// alpha.
float horizontalAnchor(const std::string& align) {
  if (align == "left") return 0;
  if (align == "right") return 1;
  return 0.5f;
}

// An unknown name falls back to the top here, while horizontally it falls back to the centre.
float verticalAnchor(const std::string& align) {
  if (align == "center") return 0.5f;
  if (align == "bottom") return 1;
  return 0;
}

// The string to find must not be empty, or the loop would never end.
std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
  // The search resumes after the inserted text, so a replacement that contains the searched string
  // is not replaced again. In "a{linebreak}b" the match is at 1 and the next search starts at 2.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

}  // namespace

engine::ObjectPtr SimpleTextItem::build(const std::string& id, const XmlNodePtr& element,
                                        const std::string&, engine::Folder,
                                        const SceneItemPtr& parent) {
  pId = id;
  pItemXML = element;
  pParentItem = parent;
  pGroup = engine::Group::create();
  pDisplayGroup = pGroup;

  std::string text;
  // A missing attribute keeps the member's default. Without an element the defaults all stand and
  // the text is empty, but the text object is still made.
  if (element) {
    const XmlNode& el = *element;
    if (auto v = el.attr("@align")) pAlign = *v;
    if (auto v = el.attr("@verticalalign")) pVerticalAlign = *v;
    if (auto v = boundedAttr(el, "@fontsize")) pFontSize = *v;
    if (auto v = el.attr("@font")) pFont = *v;
    if (auto v = el.attr("@color")) {
      const RGB c = hex2rgb(*v);
      pColor = {c.r, c.g, c.b, 1};
    }
    if (auto v = boundedAttr(el, "@width")) pWidth = *v;
    if (auto v = boundedAttr(el, "@shadow")) pShadow = *v;
    if (auto v = boundedAttr(el, "@shadowdistance")) pShadowDistance = *v;
    if (auto v = boundedAttr(el, "@shadowangle")) pShadowAngle = *v;
    if (auto v = boundedAttr(el, "@rotation")) pRotation = *v;
    if (_) text = _->getTranslationFromXML(el);
  }
  text = replaceAll(text, "{linebreak}", "\n");

  pMultiLineText = makeText(text);
  pMultiLineText->setColor(pColor);
  pMultiLineText->setRotation(static_cast<float>(pRotation));

  // Just the value 1 turns the shadow on; 0.5 or 2 leaves it off.
  if (pShadow == 1) {
    pMultiLineTextShadow = makeText(text);
    pMultiLineTextShadow->setColor({0, 0, 0, 1});
    // The angle is given in degrees and cos and sin take radians. The defaults, distance 5 at
    // angle 90, put the shadow at about (0, 5).
    const double angle = pShadowAngle * std::numbers::pi / 180;
    pMultiLineTextShadow->setPosition(static_cast<float>(pShadowDistance * std::cos(angle)),
                                      static_cast<float>(pShadowDistance * std::sin(angle)));
    pMultiLineTextShadow->setAlpha(0.3f);
    pMultiLineTextShadow->setRotation(static_cast<float>(pRotation));
    // Inserted before the main text, which has to come later in the group to lie over its shadow.
    pGroup->insert(pMultiLineTextShadow);
  }
  applyAnchors();
  pGroup->insert(pMultiLineText);
  return pGroup;
}

engine::TextPtr SimpleTextItem::makeText(const std::string& text) const {
  return engine::Text::create(text, pFont, static_cast<float>(pFontSize),
                              static_cast<float>(pWidth), engine::textAlignFromName(pAlign), 0);
}

// Both objects get the same anchor, so the shadow's offset stays the same whatever the alignment.
// Right and bottom give (1, 1), which puts the box's far corner on the position.
void SimpleTextItem::applyAnchors() {
  const float ax = horizontalAnchor(pAlign), ay = verticalAnchor(pVerticalAlign);
  if (pMultiLineText) pMultiLineText->setAnchor(ax, ay);
  if (pMultiLineTextShadow && pShadow == 1) pMultiLineTextShadow->setAnchor(ax, ay);
}

void SimpleTextItem::changeText(const std::string& text) {
  if (pMultiLineText) pMultiLineText->setText(text);
  if (pMultiLineTextShadow) pMultiLineTextShadow->setText(text);
  applyAnchors();
}

void SimpleTextItem::setTextColor(float r, float g, float b) {
  pColor = {r, g, b, 1};
  if (pMultiLineText) pMultiLineText->setColor(pColor);
  if (pMultiLineTextShadow) pMultiLineTextShadow->setColor(pColor);
}

// Clearing the pointers also makes later text or colour changes harmless to the display, since
// those methods check them first.
void SimpleTextItem::destroy() {
  if (pMultiLineText) pMultiLineText->removeSelf();
  if (pMultiLineTextShadow) pMultiLineTextShadow->removeSelf();
  if (pGroup) pGroup->removeSelf();
  pMultiLineText.reset();
  pMultiLineTextShadow.reset();
  pGroup.reset();
  pDisplayGroup.reset();
}

}  // namespace fabula
