// What a scene layer hands to a tale scene's trigger engine while it builds: every item, and
// the action text of each item that has one. The trigger engine implements this; ordinary
// screens build their layers without one.
#pragma once

#include <string>

#include "app/core/booksystem/sceneitem.h"

namespace fabula {

class TriggersInterface {
 public:
  virtual ~TriggersInterface() = default;
  virtual void addItem(const SceneItemPtr& item) = 0;
  virtual void addActions(const SceneItemPtr& source, const std::string& actions) = 0;
};

// One action as the trigger engine runs it; the items it calls never look inside.
struct ActionRecord;

// The tale scene view as the paged text item sees it: paging past either end of the text
// turns the view's page (speed > 0 forwards, < 0 backwards).
class PageTurner {
 public:
  virtual ~PageTurner() = default;
  virtual void changePage(double speed, bool allowLeaveScene) = 0;
};

}  // namespace fabula
