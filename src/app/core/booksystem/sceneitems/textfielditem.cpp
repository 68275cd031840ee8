// Text-field item: the field, its placeholder and the input handler.
#include "app/core/booksystem/sceneitems/textfielditem.h"

#include <algorithm>
#include <cctype>

#include "app/globals.h"
#include "app/util/boundednumber.h"
#include "app/util/localize.h"
#include "app/util/tablehelper.h"
#include "app/util/xmlparser.h"
#include "engine/system/device.h"

namespace fabula {
namespace {

// An empty string counts as blank too, since all_of holds for an empty range; the Ended phase
// relies on this to bring the placeholder back. The unsigned char parameter matters because
// isspace is undefined for the negative values that non-ASCII bytes take where char is signed.
bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isspace(c) != 0; });
}

// The first `max` bytes, moved back to the start of a character so no character is split.
std::string cutBytes(const std::string& text, std::size_t max) {
  if (text.size() <= max) return text;
  // Here text[end] is the first byte to be dropped, and it exists because the text is longer than
  // max. With "aé" (bytes 61 C3 A9) and max 2, A9 is a continuation byte, so end steps back to 1
  // and the result is "a".
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

double TextFieldItem::sizeFactor() {
  const auto& d = engine::device();
  if (d.model == "iPhone") return 0.5;
  if (d.model == "iPad") return 1;
  // Android tells phones from tablets by the screen's size in inches, which this platform
  // does not report: fields keep their full size.
  return 1;
}

engine::ObjectPtr TextFieldItem::build(const std::string& id, const XmlNodePtr& element,
                                       const std::string&, engine::Folder,
                                       const SceneItemPtr& parent) {
  pId = id;
  pParentItem = parent;
  const XmlNode empty;
  const XmlNode& el = element ? *element : empty;

  const auto w = static_cast<float>(boundedAttr(el, "@width").value_or(0));
  const auto h = static_cast<float>(boundedAttr(el, "@height").value_or(0));
  pField = engine::TextField::create(w, h);
  pField->setPosition(static_cast<float>(boundedAttr(el, "@left").value_or(0)),
                      static_cast<float>(boundedAttr(el, "@top").value_or(0)));
  pDisplayGroup = pField;

  const double fontSize = boundedAttr(el, "@fontsize").value_or(14);
  pField->setFontSize(static_cast<float>(fontSize * sizeFactor()));
  pField->setFont(el.attr("@font").value_or(""));
  pField->setFontSize(static_cast<float>(fontSize));
  pField->setAlign(engine::textAlignFromName(el.attr("@align").value_or("left")));
  const RGB c = hex2rgb(el.attr("@color").value_or(""));
  pField->setTextColor({c.r, c.g, c.b, 1});

  if (auto* placeholder = el.first("default"))
    pWildCard = _ ? _->getTranslationFromXML(*placeholder) : std::string();
  pField->setText(pWildCard);

  // The field keeps this listener and the item keeps the field, so a strong pointer here would tie
  // both in a cycle. weak_from_this needs an item already held by a shared_ptr, as makeKind
  // creates it.
  std::weak_ptr<SceneItem> self = weak_from_this();
  pField->setListener([self](const engine::TextFieldEvent& e) {
    if (auto s = std::static_pointer_cast<TextFieldItem>(self.lock())) s->onTextHandler(e);
  });

  // Longer than any answer a child types; keeps the cast to a count sound.
  constexpr engine::NumberRange kMaxCharsRange{0, 1e6};
  // When no value comes back the default of 1000 stays. The limit is compared with the text's
  // size, so it counts bytes: an accented letter in UTF-8 uses up two.
  if (auto max = boundedAttr(el, "@maxchars", kMaxCharsRange))
    pMaxChars = static_cast<std::size_t>(*max);
  pIsPassword = boundedAttr(el, "@ispassword") == 1.0;
  // A placeholder must stay readable, so with one present the masking waits until the Began phase
  // has removed it.
  if (pIsPassword && pWildCard.empty()) pField->setSecure(true);
  return pField;
}

void TextFieldItem::onTextHandler(const engine::TextFieldEvent& event) {
  if (!pField) return;
  switch (event.phase) {
    case engine::TextFieldPhase::Began:
      // The placeholder is real text in the field, so it has to go before typing starts. With an
      // empty placeholder an empty field matches as well, which turns the masking back on after
      // Ended switched it off.
      if (pField->text() == pWildCard) {
        pField->setText("");
        if (pIsPassword) pField->setSecure(true);
      } else {
        pField->setSelection(0, static_cast<int>(pField->text().size()));
      }
      break;
    case engine::TextFieldPhase::Editing:
      if (pField->text().size() > pMaxChars) pField->setText(cutBytes(pField->text(), pMaxChars));
      break;
    case engine::TextFieldPhase::Ended:
      if (blank(pField->text())) {
        pField->setText(pWildCard);
        pField->setSecure(false);
      }
      break;
    case engine::TextFieldPhase::Submitted:
      // Focus is given up only while this field still holds it, so a field that has taken it
      // meanwhile keeps it.
      if (engine::TextField::keyboardFocus() == pField.get())
        engine::TextField::setKeyboardFocus(nullptr);
      break;
  }
}

// Both pointers name the same field, so both are dropped. Clearing pField also makes a late
// onTextHandler call return at once and a second destroy harmless.
void TextFieldItem::destroy() {
  if (pField) pField->removeSelf();
  pField.reset();
  pDisplayGroup.reset();
}

}  // namespace fabula
