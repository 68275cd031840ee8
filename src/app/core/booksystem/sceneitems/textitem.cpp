// Paged text item: building the pages, cross-fading between them, starting their narration.
#include "app/core/booksystem/sceneitems/textitem.h"

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/core/booksystem/triggersinterface.h"
#include "app/globals.h"
#include "app/util/boundednumber.h"
#include "app/util/localize.h"
#include "app/util/tablehelper.h"
#include "app/util/xmlparser.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"

namespace fabula {
namespace {

TaleNarration defaultNarration() {
  // The callbacks look up the global managers when they are called, not when they are stored, so
  // the managers may be created or replaced later. Without a manager the folder is empty and the
  // other two do nothing.
  TaleNarration n;
  n.soundFolder = [] {
    if (!gBookManager) return std::string();
    // The parts are joined as they are, so pResourcesPath must bring its own closing slash:
    // "tales/" and scene "7" give "tales/7/sound/".
    return gBookManager->pResourcesPath + gBookManager->pSceneId.value_or("") + "/sound/";
  };
  n.preload = [](const std::string& id, const std::string& path) {
    if (gSoundManager) gSoundManager->preload(id, path);
  };
  n.playVoiceOff = [](const std::string& id) {
    if (gSoundManager) gSoundManager->playVoiceOff(id);
  };
  return n;
}

engine::Color colourOf(const XmlNode& el) {
  const RGB c = hex2rgb(el.attr("@color").value_or(""));
  return {c.r, c.g, c.b, 1};
}

std::string translated(const XmlNode& el) {
  return _ ? _->getTranslationFromXML(el) : std::string();
}

float num(const XmlNode& el, const char* key, double fallback = 0) {
  return static_cast<float>(boundedAttr(el, key).value_or(fallback));
}

}  // namespace

TaleNarration& taleNarration() {
  // Built on the first call and shared from then on; a callback assigned through the returned
  // reference counts for later calls everywhere.
  static TaleNarration n = defaultNarration();
  return n;
}

engine::ObjectPtr TextItem::build(const std::string& id, const XmlNodePtr& element,
                                  const std::string& resourcesPath, engine::Folder basePath,
                                  const SceneItemPtr& parent) {
  pId = id;
  pParentItem = parent;
  // Icons are the tale's pictures; outside a tale the layer's own folder is all there is.
  pBasePath = gBookManager ? gBookManager->pBasePath : basePath;
  pGroup = engine::Group::create();
  pGroup->setAnchorChildren(true);
  pDisplayGroup = pGroup;
  if (element) {
    // Several "pages" elements run together into one list in document order, and that order is the
    // paging order.
    for (const auto& pages : (*element)["pages"])
      for (const auto& page : (*pages)["page"]) createPage(*page, resourcesPath);
  }
  // Pages start both hidden and at alpha 0, since showPage only makes a page visible and leaves
  // its alpha to the fade. No narration is started here; reset plays the first page's.
  for (auto& page : pPages) {
    page.displayGroup->setVisible(false);
    page.displayGroup->setAlpha(0);
  }
  if (!pPages.empty()) {
    // Page numbers count from 1 throughout this class, hence the minus one at each access to the
    // vector.
    pPages[pCurrentPage - 1].displayGroup->setVisible(true);
    pPages[pCurrentPage - 1].displayGroup->setAlpha(1);
  }
  if (element) pGroup->setPosition(num(*element, "@left"), num(*element, "@top"));
  return pGroup;
}

void TextItem::createPage(const XmlNode& node, const std::string& resourcesPath) {
  Page page;
  page.displayGroup = engine::Group::create();
  page.displayGroup->setAnchorChildren(true);

  if (auto voice = node.childValue("voiceoff")) {
    const std::string language = _ ? _->pCurrentLanguage : std::string();
    auto& narration = taleNarration();
    const std::string folder = narration.soundFolder ? narration.soundFolder() : std::string();
    // The sound is registered under the voice name itself, the same string kept in page.voiceoff,
    // so playing needs no path later. With folder "tales/7/sound/", language "en" and voice
    // "a.mp3" the path is "tales/7/sound/en/a.mp3".
    if (narration.preload) narration.preload(*voice, folder + language + "/" + *voice);
    page.voiceoff = *voice;
  }
  if (auto* icon = node.first("icon")) {
    page.icon = engine::Image::create(pBasePath, resourcesPath + icon->value().value_or(""),
                                      num(*icon, "@width"), num(*icon, "@height"));
    page.icon->setPosition(num(*icon, "@left"), num(*icon, "@top"));
    page.displayGroup->insert(page.icon);
  }
  if (auto* title = node.first("title")) {
    page.title = engine::Text::create(translated(*title), title->attr("@font").value_or("System"),
                                      num(*title, "@fontsize", 14), num(*title, "@width"),
                                      engine::TextAlign::Center, num(*title, "@height"));
    page.title->setColor(colourOf(*title));
    page.title->setPosition(num(*title, "@left"), num(*title, "@top"));
    page.displayGroup->insert(page.title);
  }
  if (auto* paragraph = node.first("paragraph")) {
    page.paragraph = engine::Text::create(
        translated(*paragraph), paragraph->attr("@font").value_or("System"),
        num(*paragraph, "@fontsize", 14), num(*paragraph, "@width"), engine::TextAlign::Left, 0);
    page.paragraph->setColor(colourOf(*paragraph));
    page.paragraph->setPosition(num(*paragraph, "@left"), num(*paragraph, "@top"));
    page.displayGroup->insert(page.paragraph);
  }
  // The insert has to come before the move below, which empties page.displayGroup. All pages lie
  // on top of each other in pGroup.
  pGroup->insert(page.displayGroup);
  pPages.push_back(std::move(page));
}

// Takes a page number from 1 that must exist; there is no check here. The callback carries the
// number, not a reference to the page, because the list may be emptied before the fade ends;
// onPageChanged checks the number again.
void TextItem::fade(int index, double to, bool hideAtEnd) {
  auto& page = pPages[index - 1];
  auto& tweens = engine::runtime().tweens();
  // A new fade of a page replaces the one still running on it.
  if (page.fade) tweens.cancel(page.fade);
  engine::TweenOptions o;
  o.time = kFadeMs;
  if (hideAtEnd) {
    std::weak_ptr<SceneItem> self = weak_from_this();
    o.onComplete = [self, index] {
      if (auto s = std::static_pointer_cast<TextItem>(self.lock())) s->onPageChanged(index);
    };
  }
  engine::TweenProps p;
  p.alpha = to;
  page.fade = tweens.to(page.displayGroup, p, o);
}

// Both numbers must be valid; nextParagraph and previousParagraph check the new one first. Paging
// from 1 to 2 and back within the 300 ms cancels the fade-out of page 1 through fade, so its
// hiding callback does not strike the page that has just returned.
void TextItem::showPage(int oldIndex, int newIndex) {
  fade(oldIndex, 0, true);
  pPages[newIndex - 1].displayGroup->setVisible(true);
  fade(newIndex, 1, false);
  const auto& voice = pPages[newIndex - 1].voiceoff;
  if (!voice.empty() && taleNarration().playVoiceOff) taleNarration().playVoiceOff(voice);
  pCurrentPage = newIndex;
}

void TextItem::nextParagraph(const ActionRecord*, PageTurner* view) {
  const int oldIndex = pCurrentPage, newIndex = oldIndex + 1;
  // On page 3 of 3 the new number is 4, so the view is asked to turn forwards and pCurrentPage
  // stays 3. An item without pages also ends up here (2 > 0) and never reaches showPage. Without a
  // view nothing happens.
  if (newIndex > static_cast<int>(pPages.size())) {
    if (view) view->changePage(kPageSpeed, true);
    return;
  }
  showPage(oldIndex, newIndex);
}

void TextItem::previousParagraph(const ActionRecord*, PageTurner* view) {
  const int oldIndex = pCurrentPage, newIndex = oldIndex - 1;
  if (newIndex < 1) {
    // The sign carries the direction: changePage takes a negative velocity as backwards. The page
    // number is left at 1.
    if (view) view->changePage(-kPageSpeed, true);
    return;
  }
  showPage(oldIndex, newIndex);
}

void TextItem::reset() {
  // The code below reads pPages[0], so an empty list has to stop here.
  if (pPages.empty()) {
    engine::log("[Text Item] - Error: no pages to show: " + pId);
    return;
  }
  pCurrentPage = 1;
  auto& tweens = engine::runtime().tweens();
  for (int i = static_cast<int>(pPages.size()); i >= 1; --i) {
    auto& page = pPages[i - 1];
    // A fade still running would go on writing alpha over the values set below, so it is cancelled
    // first.
    if (page.fade) tweens.cancel(page.fade);
    page.fade = 0;
    page.displayGroup->setAlpha(0);
    page.displayGroup->setVisible(false);
  }
  pPages[0].displayGroup->setVisible(true);
  pPages[0].displayGroup->setAlpha(1);
  if (!pPages[0].voiceoff.empty() && taleNarration().playVoiceOff)
    taleNarration().playVoiceOff(pPages[0].voiceoff);
}

void TextItem::onPageChanged(int index) {
  // The number was captured when the fade began, so it may no longer fit the list, which destroy
  // empties.
  if (index < 1 || index > static_cast<int>(pPages.size())) return;
  // Cleared before the test for the current page, as the fade is over in either case.
  pPages[index - 1].fade = 0;
  if (index == pCurrentPage) return;  // paged back to it while it faded out
  pPages[index - 1].displayGroup->setVisible(false);
}

void TextItem::destroy() {
  auto& tweens = engine::runtime().tweens();
  // The list is taken out of the item first, so a call arriving during the removal finds no pages
  // and the range check in onPageChanged turns it away.
  auto pages = std::move(pPages);
  pPages.clear();
  for (auto& page : pages) {
    if (page.fade) tweens.cancel(page.fade);
    if (!page.displayGroup) continue;
    // Children go from the last to the first, and the count is read anew each time because
    // removeSelf shortens the list.
    while (page.displayGroup->numChildren() > 0)
      page.displayGroup->child(page.displayGroup->numChildren() - 1)->removeSelf();
    page.displayGroup->removeSelf();
  }
  if (pGroup) pGroup->removeSelf();
  pGroup.reset();
  pDisplayGroup.reset();
}

}  // namespace fabula
