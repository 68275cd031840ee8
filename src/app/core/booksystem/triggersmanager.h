// The trigger engine of one tale scene: reads the `actions` texts of items, pages and the
// view, attaches their handlers to the sources' display objects, runs the actions when the
// events arrive, and plays the scene's named sequences on timers. The tale view owns it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/core/booksystem/sceneitem.h"
#include "app/core/booksystem/triggersinterface.h"
#include "engine/core/lifetime.h"
#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "engine/tween/tween.h"

namespace fabula {

class XmlNode;

// One action as read from an actions text.
struct ActionRecord {
  std::string event;
  // Where the action was written; null for the "sequencer" (a task of a sequence), which
  // has no id, so a task action without a target list has no target.
  SceneItemPtr source;
  bool fromSequencer = false;
  std::string callback;
  std::vector<std::string> affected;
  std::vector<std::string> params;
  engine::ObjectListenerHandle handler = 0;  // set while the trigger is attached
};
using ActionPtr = std::shared_ptr<ActionRecord>;

// One task of a sequence: the marker "pause", or a wait and the actions run together.
struct SequenceTask {
  bool pause = false;
  double pTime = 0;  // ms
  std::vector<ActionPtr> pActions;
};

struct SequenceRecord {
  std::string id;
  std::vector<SequenceTask> pTasks;
  int pIndex = 1;  // 1-based task to run next
  engine::TimerHandle pTimer = 0;
  int pLoops = 1;
  int pCurrentLoop = 1;

  // A task that starts its own sequence again would start it inside itself without end:
  // such a start waits until the task is done, and happens at most once a frame.
  int pRunningTasks = 0;
  bool pRestartAsked = false;
  double pLastRestartAt = -1;  // clock time of the last such start
};

class TriggersManager : public TriggersInterface {
 public:
  // `bookScene` turns the view's pages for the paged text items; may be null in tests.
  explicit TriggersManager(PageTurner* bookScene);
  ~TriggersManager() override;
  TriggersManager(const TriggersManager&) = delete;
  TriggersManager& operator=(const TriggersManager&) = delete;

  void addItem(const SceneItemPtr& item) override;
  void addActions(const SceneItemPtr& source, const std::string& actions) override;
  // Reads an actions text; a null source reads a sequence task's actions ("sequencer").
  std::vector<ActionPtr> parseActions(const SceneItemPtr& source, const std::string& actions) const;
  void addSequences(const XmlNode& sequences);
  void addSequence(const XmlNode& sequence);

  // Runs the action once for every target id; the event is not looked at (may be null).
  void processEvent(const engine::ObjectEvent* event, const ActionRecord& action);
  void showItem(const SceneItemPtr& item, const std::vector<std::string>& params);
  void hideItem(const SceneItemPtr& item, const std::vector<std::string>& params);
  void playTransition(const SceneItemPtr& item, const std::string& transitionId);
  void playSequence(const std::string& id);
  void nextSequenceTask(SequenceRecord& sequence);

  void enableTriggers();
  void disableTriggers();
  void enableTouchTriggers();
  void disableTouchTriggers();

  // The first registered item with that id, or null.
  SceneItemPtr getItemById(const std::string& id) const;
  // Cancels the sequences' timers and drops everything; listeners stay (the view detaches
  // them before).
  void destroy();

  PageTurner* pBookScene = nullptr;
  std::vector<SceneItemPtr> pItems;
  std::vector<ActionPtr> pActions;
  bool pTouchTriggersEnabled = false;
  std::map<std::string, SequenceRecord> pSequences;

 private:
  void runAction(const ActionRecord& action, const std::string& id, const SceneItemPtr& item);
  engine::ObjectListener makeHandler(const ActionPtr& action);
  void attach(const ActionPtr& action);
  bool pending(const SequenceRecord& sequence) const;
  void planTask(SequenceRecord& sequence, int index);
  void stopTimer(SequenceRecord& sequence);
  void onSequenceTimer(const std::string& id);
  void restartIfAsked(SequenceRecord& sequence);
  void fadeTo(const SceneItemPtr& item, double alpha, const std::vector<std::string>& params,
              const char* action);

  // The running show or hide of each object, so a new one replaces it instead of racing it.
  std::map<const engine::DisplayObject*, engine::TweenHandle> pFades;
  // Counts destroys: work that an action interrupted by destroying the engine stops there.
  unsigned pGeneration = 0;
  // Handlers and timers hold this weakly, so none runs into a gone engine.
  engine::LifetimeToken pLifetime;
};

}  // namespace fabula
