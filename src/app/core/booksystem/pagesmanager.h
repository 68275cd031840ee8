// The pages of one tale scene: their bounds along the scene, which one is current, and the
// page events ("enterPage", "leavePage") that triggers listen to on each page's own group.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/booksystem/sceneitem.h"
#include "engine/display/object.h"

namespace fabula {

class XmlNode;
class TriggersManager;

// One page: an empty group that only carries the page's events, so it can be a trigger source.
class PageRecord : public PlainItem {
 public:
  PageRecord(int pageNumber, std::string id, double left, double right)
      : PlainItem("page", std::move(id), engine::Group::create()),
        number(pageNumber),
        leftbound(left),
        rightbound(right) {}
  int number;
  double leftbound;
  double rightbound;
};
using PagePtr = std::shared_ptr<PageRecord>;

class PagesManager {
 public:
  // One record per `page` child in order, numbered from 1; the first becomes current.
  void build(const XmlNode& pages, TriggersManager* triggers, engine::GroupPtr into = nullptr);
  void createPage(const XmlNode& page, int number);
  void dispatchEnterEvent(const PagePtr& page);
  void dispatchLeaveEvent(const PagePtr& page);
  std::optional<std::pair<double, double>> getCurrentBounds() const;
  // The distance to the next (previous) page's left bound, making it current; 0 when there
  // is none, and then nothing changes.
  double nextPage();
  double previousPage();
  void destroy();

  TriggersManager* pTriggersManager = nullptr;
  std::vector<PagePtr> pPages;
  PagePtr pCurrentPage;

 private:
  double moveTo(int index);
  void dispatch(const PagePtr& page, const char* name);
  engine::GroupPtr pInto;
};

}  // namespace fabula
