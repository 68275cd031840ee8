// Pages of a tale scene: records, bounds, page changes and their events.
#include "app/core/booksystem/pagesmanager.h"

#include <algorithm>

#include "app/core/booksystem/triggersmanager.h"
#include "app/util/xmlparser.h"
#include "engine/core/log.h"

namespace fabula {

// Keeps a tale scene's pages as an ordered list of records and tracks the current one. build
// numbers the records from 1 in document order, so a page's number is also the list index of the
// page after it, and stepping relies on that. Each record has its own empty group, on which enter
// and leave events are sent. Changing the page sends no event, so the caller dispatches them
// itself. Records are appended, so destroy must come before a second build or the numbers no
// longer match the indexes.
void PagesManager::build(const XmlNode& pages, TriggersManager* triggers, engine::GroupPtr into) {
  pTriggersManager = triggers;
  pInto = std::move(into);
  int number = 0;
  for (const auto& page : pages.child("page")) createPage(*page, ++number);
  if (pPages.empty()) engine::log("[Pages Manager] - Error: a tale scene without pages");
  pCurrentPage = pPages.empty() ? nullptr : pPages.front();
}

void PagesManager::createPage(const XmlNode& page, int number) {
  const std::string id = page.attr("@id").value_or("");
  // A bound that cannot be read becomes 0 instead of dropping the page, which would leave a gap in
  // the numbering.
  auto bound = [&](const char* key) {
    auto v = page.attrNumber(key);
    if (!v)
      engine::log("[Pages Manager] - Error: page " + id + " has no number in " + key +
                  "; 0 is used");
    return v.value_or(0);
  };
  auto record = std::make_shared<PageRecord>(number, id, bound("@bound1"), bound("@bound2"));
  record->pDisplayGroup->name = "page:" + id;
  // In the view's tree, so the page's group lives (and is removed) with the view.
  if (pInto) pInto->insert(record->pDisplayGroup);
  pPages.push_back(record);
  if (auto actions = page.attr("@actions"); actions && pTriggersManager)
    pTriggersManager->addActions(record, *actions);
}

void PagesManager::dispatch(const PagePtr& page, const char* name) {
  if (!page || !page->pDisplayGroup) return;
  engine::ObjectEvent e(name);
  e.fields["page"] = page->pId;
  e.payload = page;
  page->pDisplayGroup->dispatchEvent(e);
}

void PagesManager::dispatchEnterEvent(const PagePtr& page) { dispatch(page, "enterPage"); }
void PagesManager::dispatchLeaveEvent(const PagePtr& page) { dispatch(page, "leavePage"); }

std::optional<std::pair<double, double>> PagesManager::getCurrentBounds() const {
  if (!pCurrentPage) return std::nullopt;
  return std::make_pair(pCurrentPage->leftbound, pCurrentPage->rightbound);
}

double PagesManager::moveTo(int index) {
  if (!pCurrentPage || index < 0 || index >= static_cast<int>(pPages.size())) return 0;
  // Measured before pCurrentPage changes, since afterwards both bounds would belong to the same
  // page. Going back gives a negative distance: from a left bound of 1024 to one of 0 it is -1024.
  const double d = pPages[static_cast<size_t>(index)]->leftbound - pCurrentPage->leftbound;
  pCurrentPage = pPages[static_cast<size_t>(index)];
  return d;
}

// number counts from 1 and moveTo from 0: on page 2, next asks for index 2 and previous for index
// 0. On page 1, previous asks for -1, which moveTo refuses.
double PagesManager::nextPage() { return pCurrentPage ? moveTo(pCurrentPage->number) : 0; }
double PagesManager::previousPage() { return pCurrentPage ? moveTo(pCurrentPage->number - 2) : 0; }

void PagesManager::destroy() {
  for (auto it = pPages.rbegin(); it != pPages.rend(); ++it)
    if ((*it)->pDisplayGroup) (*it)->pDisplayGroup->removeSelf();
  pPages.clear();
  pCurrentPage.reset();
  pTriggersManager = nullptr;
  pInto.reset();
}

}  // namespace fabula
