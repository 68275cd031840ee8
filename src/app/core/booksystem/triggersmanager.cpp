// The trigger engine: reading action texts into records, attaching their handlers to the
// sources' display objects, and running each action on its targets. Sequences are played
// in triggersequences.cpp.
#include "app/core/booksystem/triggersmanager.h"

#include <array>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <set>
#include <string_view>

#include "app/core/booksystem/actionsreader.h"
#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/codeanimationmanager.h"
#include "app/core/booksystem/sceneitems/animationitem.h"
#include "app/core/booksystem/sceneitems/scrolltextitem.h"
#include "app/core/booksystem/sceneitems/textitem.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/globals.h"
#include "app/util/boundednumber.h"
#include "app/util/xmlparser.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"

namespace fabula {
namespace {

// Turns the action texts of a tale scene into records and runs them on the scene's items. addItem
// and addActions fill the lists while the scene is built, and enableTriggers then puts a listener
// for each record on its source's display object. An event passes through that listener to
// processEvent, which calls runAction for each target id, and runAction looks the callback up in
// kActions. Sequence tasks enter at processEvent too, with records that have no source. An action
// may destroy the engine while it runs, so processEvent compares pGeneration before each target.
constexpr const char* kTag = "[Triggers Manager] - ";

void complain(const std::string& what) { engine::log(std::string(kTag) + "Error: " + what); }

// These are the events that enableTouchTriggers and disableTouchTriggers work on; records for
// other events pass them by.
bool isTouchEvent(const std::string& event) { return event == "tap" || event == "touch"; }

// The n-th parameter (from 1) when it is written and not empty.
std::optional<std::string> param(const std::vector<std::string>& params, size_t n) {
  // Zero is refused first, because n - 1 would wrap round to a huge index.
  if (n == 0 || n > params.size() || params[n - 1].empty()) return std::nullopt;
  return params[n - 1];
}

std::string quoted(const std::string& text) { return "\"" + engine::printable(text) + "\""; }

// A time in ms: absent gives the default silently; text that is no time says so first.
double timeParam(const std::vector<std::string>& params, size_t n, double fallback,
                 const std::string& action, const char* what, const std::string& id) {
  const auto text = param(params, n);
  if (!text) return fallback;
  // "250" gives 250. "abc" and "-5" skip the bounded read and end at the complaint below, and both
  // then give the fallback.
  const auto value = toNumber(*text);
  // A time beyond a day is refused with the bounded reader's own line.
  if (value && *value >= 0)
    return boundedNumber(*text, ranges::kMilliseconds,
                         action + ": " + what + " (id " + engine::printable(id) + ")")
        .value_or(fallback);
  complain(action + ": " + what + " is not a number of ms: " + quoted(*text) + " (id " +
           engine::printable(id) + ")");
  return fallback;
}

// The parameters with every listed time that is no number of ms emptied (said once each), so
// the item takes its default for it.
std::vector<std::string> checkedTimes(const ActionRecord& a, const std::string& id,
                                      std::initializer_list<size_t> times) {
  // A copy, because the record is run again at the next event and must keep its parameters as
  // written.
  auto params = a.params;
  for (size_t n : times)
    if (n <= params.size()) {
      // A time that was read is never negative, so -1 can only be the fallback coming back. A
      // parameter that was empty already gives -1 too, and clearing it changes nothing.
      const double missing = -1;
      if (timeParam(params, n, missing, a.callback, "delay", id) == missing) params[n - 1].clear();
    }
  return params;
}

// A loop count as the mixer takes it: 0 once, -1 forever, n that many more times.
int loopParam(const std::vector<std::string>& params, size_t n, const std::string& action,
              const std::string& id) {
  const auto text = param(params, n);
  if (!text) return 0;
  const auto value = toNumber(*text);
  // "2" passes, while "2.5" and "-2" are refused. The value is capped before the cast, since a
  // double too large for int has no defined result: "3000000000" becomes 2147483647.
  if (value && *value >= -1 && *value == std::floor(*value))
    return static_cast<int>(std::min(*value, double{INT_MAX}));
  complain(action + ": loop count is not a whole number from -1 up: " + quoted(*text) + " (id " +
           engine::printable(id) + ")");
  return 0;
}

std::string paramOrEmpty(const std::vector<std::string>& params, size_t n) {
  return param(params, n).value_or("");
}

// One entry of the action table: whether the action needs a registered item, and what it does.
struct ActionKind {
  std::string_view name;
  // When true, runAction calls run only with an item that has a display object, so run may use it
  // unchecked. When false, item may be null and run must not touch it.
  bool usesItem;
  // A plain function pointer, so the lambdas in the table cannot capture; what they need comes in
  // as arguments.
  void (*run)(TriggersManager& engine, const ActionRecord& action, const std::string& id,
              const SceneItemPtr& item);
};

// Gives the item as the wanted kind, or null after one logged line. Callers must test the result,
// because any item id can be written as the target of any action.
template <class Kind>
Kind* itemAs(const ActionRecord& action, const std::string& id, const SceneItemPtr& item,
             const char* kindName) {
  auto* kind = dynamic_cast<Kind*>(item.get());
  if (!kind)
    complain(engine::printable(action.callback) + ": item " + engine::printable(id) + " is not " +
             kindName);
  return kind;
}

// The shared services are made at start-up; a missing one is said once per action run.
template <class Service>
Service* service(const std::shared_ptr<Service>& global, const ActionRecord& action,
                 const std::string& id, const char* name) {
  if (!global)
    complain(engine::printable(action.callback) + ": no " + name + " (id " + engine::printable(id) +
             ")");
  return global.get();
}

// Serves several table rows: the callback name goes along, and the animation manager gets it with
// the raw parameters.
void animate(const ActionRecord& a, const std::string& id, const SceneItemPtr& item) {
  if (auto* m = service(gCodeAnimationsManager, a, id, "code animation manager"))
    m->addAnimation(item->pDisplayGroup, a.callback, a.params);
}

void resetText(const ActionRecord& a, const std::string& id, const SceneItemPtr& item) {
  // Two item kinds can be reset, so both casts are tried here; itemAs would complain as soon as
  // the first one failed.
  if (auto* text = dynamic_cast<TextItem*>(item.get())) return text->reset();
  if (auto* scroll = dynamic_cast<ScrollTextItem*>(item.get())) return scroll->reset();
  complain("resetText: item " + engine::printable(id) + " is not a text");
}

using TM = TriggersManager;
using Item = const SceneItemPtr&;
using Id = const std::string&;
using Act = const ActionRecord&;

// The array takes its length from its rows, so a new action needs only a row here. Rows marked
// false ignore the item but still run once for each target id: a playFX with two targets starts
// two effects, and one with no target starts none.
const std::array kActions = {
    ActionKind{"show", true, [](TM& t, Act a, Id, Item item) { t.showItem(item, a.params); }},
    ActionKind{"hide", true, [](TM& t, Act a, Id, Item item) { t.hideItem(item, a.params); }},
    ActionKind{"play", true,
               [](TM&, Act a, Id id, Item item) {
                 // Parameter 2 is the delay. If it is no usable time, the item receives it empty
                 // and takes its own default.
                 if (auto* anim = itemAs<AnimationItem>(a, id, item, "an animation"))
                   anim->playAnimation(checkedTimes(a, id, {2}));
               }},
    ActionKind{"playRandomLoop", true,
               [](TM&, Act a, Id id, Item item) {
                 if (auto* anim = itemAs<AnimationItem>(a, id, item, "an animation"))
                   anim->playAnimationRandomLoop(checkedTimes(a, id, {2}));
               }},
    ActionKind{"stop", true,
               [](TM&, Act a, Id id, Item item) {
                 if (auto* anim = itemAs<AnimationItem>(a, id, item, "an animation")) anim->stopAnimation();
               }},
    ActionKind{"playTransition", true,
               [](TM& t, Act a, Id, Item item) { t.playTransition(item, paramOrEmpty(a.params, 1)); }},
    ActionKind{"playSequence", false, [](TM& t, Act a, Id, Item) { t.playSequence(paramOrEmpty(a.params, 1)); }},
    ActionKind{"nextParagraph", true,
               [](TM& t, Act a, Id id, Item item) {
                 // The view is read from the engine at each run, since destroy() sets it to null.
                 if (auto* text = itemAs<TextItem>(a, id, item, "a paged text")) text->nextParagraph(&a, t.pBookScene);
               }},
    ActionKind{"previousParagraph", true,
               [](TM& t, Act a, Id id, Item item) {
                 if (auto* text = itemAs<TextItem>(a, id, item, "a paged text"))
                   text->previousParagraph(&a, t.pBookScene);
               }},
    ActionKind{"resetText", true, [](TM&, Act a, Id id, Item item) { resetText(a, id, item); }},
    ActionKind{"playMusic", false,
               [](TM&, Act a, Id id, Item) {
                 if (auto* s = service(gSoundManager, a, id, "sound manager"))
                   s->playMusic(paramOrEmpty(a.params, 1), loopParam(a.params, 2, a.callback, id));
               }},
    ActionKind{"stopMusic", false,
               [](TM&, Act a, Id id, Item) {
                 if (auto* s = service(gSoundManager, a, id, "sound manager")) s->stopMusic();
               }},
    ActionKind{"pauseMusic", false,
               [](TM&, Act a, Id id, Item) {
                 if (auto* s = service(gSoundManager, a, id, "sound manager")) s->pauseMusic();
               }},
    ActionKind{"resumeMusic", false,
               [](TM&, Act a, Id id, Item) {
                 if (auto* s = service(gSoundManager, a, id, "sound manager")) s->resumeMusic();
               }},
    // The second parameter is passed on in the action language but the channel has no use for it.
    ActionKind{"playAmbience", false,
               [](TM&, Act a, Id id, Item) {
                 if (auto* s = service(gSoundManager, a, id, "sound manager")) s->playAmbience(paramOrEmpty(a.params, 1));
               }},
    ActionKind{"stopAmbience", false,
               [](TM&, Act a, Id id, Item) {
                 if (auto* s = service(gSoundManager, a, id, "sound manager")) s->stopAmbience();
               }},
    ActionKind{"pauseAmbience", false,
               [](TM&, Act a, Id id, Item) {
                 if (auto* s = service(gSoundManager, a, id, "sound manager")) s->pauseAmbience();
               }},
    ActionKind{"resumeAmbience", false,
               [](TM&, Act a, Id id, Item) {
                 if (auto* s = service(gSoundManager, a, id, "sound manager")) s->resumeAmbience();
               }},
    ActionKind{"playFX", false,
               [](TM&, Act a, Id id, Item) {
                 if (auto* s = service(gSoundManager, a, id, "sound manager"))
                   s->playFX(paramOrEmpty(a.params, 1), loopParam(a.params, 2, a.callback, id), paramOrEmpty(a.params, 3));
               }},
    ActionKind{"ticker", true, [](TM&, Act a, Id id, Item item) { animate(a, id, item); }},
    ActionKind{"thunder", true, [](TM&, Act a, Id id, Item item) { animate(a, id, item); }},
    ActionKind{"float", true, [](TM&, Act a, Id id, Item item) { animate(a, id, item); }},
    ActionKind{"gotoScene", false,
               [](TM&, Act a, Id id, Item) {
                 if (auto* b = service(gBookManager, a, id, "tale")) b->gotoScene(paramOrEmpty(a.params, 1));
               }},
    ActionKind{"gotoSettings", false,
               [](TM&, Act a, Id id, Item) {
                 if (auto* b = service(gBookManager, a, id, "tale")) b->startReading();
               }},
    // Pages are turned by the view; no item kind can go to a page.
    ActionKind{"gotoPage", true,
               [](TM&, Act a, Id id, Item) {
                 // The name is kept in the table so that a text using it gets this line instead of
                 // "unknown action".
                 complain("gotoPage: no item offers it (id " + engine::printable(id) + ", page " +
                          quoted(paramOrEmpty(a.params, 1)) + ")");
               }},
};

// Names must match exactly, case included. The pointer leads into the constant table, so it stays
// valid for the whole run.
const ActionKind* findAction(const std::string& name) {
  for (const auto& kind : kActions)
    if (kind.name == name) return &kind;
  return nullptr;
}

}  // namespace

// The view is held as a plain pointer: this class never deletes it, and destroy() lets go of it.
TriggersManager::TriggersManager(PageTurner* bookScene) : pBookScene(bookScene) {}

// Leaves the runtime alone (it may be going too): the timers and handlers hold the token
// weakly and are dropped once it is gone.
TriggersManager::~TriggersManager() { pLifetime.end(); }

void TriggersManager::addItem(const SceneItemPtr& item) {
  // Null items are dropped here, so getItemById can read every entry without a test.
  if (item) pItems.push_back(item);
}

void TriggersManager::addActions(const SceneItemPtr& source, const std::string& actions) {
  // Only stores the records. They react to events once enableTriggers, or enableTouchTriggers for
  // touch events, has attached them.
  for (auto& record : parseActions(source, actions)) pActions.push_back(std::move(record));
}

// One text can hold several actions. Pieces that cannot be read are logged, and those that can
// still become records. A null source marks a call for a sequence task.
std::vector<ActionPtr> TriggersManager::parseActions(const SceneItemPtr& source,
                                                     const std::string& actions) const {
  const auto read = readActions(actions);
  const std::string where = source ? engine::printable(source->pId) : std::string("sequencer");
  for (const auto& problem : read.problems) {
    if (problem.kind == ActionProblem::Kind::NoCallPart)
      engine::log("Syntax Error in Trigger: " + engine::printable(actions));
    else
      complain("malformed action " + quoted(problem.piece) + " (" + problem.reason + ") on " +
               where);
  }
  std::vector<ActionPtr> records;
  for (const auto& a : read.actions) {
    auto record = std::make_shared<ActionRecord>();
    record->event = a.event;
    record->source = source;
    record->fromSequencer = !source;
    record->callback = a.callback;
    // Targets written in the text come first. Without them the action works on its own source: one
    // on item "cat" gets the list {"cat"}.
    if (a.targets)
      record->affected = *a.targets;
    else if (source && !source->pId.empty())
      record->affected = {source->pId};
    // The sequencer, and a source without an id, give no target.
    record->params = a.params;
    records.push_back(std::move(record));
  }
  return records;
}

// Runs the action on its targets in the order they were written. The event itself is not used, so
// sequences can pass null.
void TriggersManager::processEvent(const engine::ObjectEvent*, const ActionRecord& action) {
  const auto generation = pGeneration;
  const auto targets = action.affected;  // the record may go while an action runs
  for (const auto& id : targets) {
    // With targets "a" and "b", if the action on "a" calls destroy(), "b" is skipped: the item
    // list is empty by then and the record may be freed. That is why the check comes before action
    // is used again.
    if (generation != pGeneration) return;  // an action ended the engine
    runAction(action, id, getItemById(id));
  }
}

void TriggersManager::runAction(const ActionRecord& action, const std::string& id,
                                const SceneItemPtr& item) {
  // The name is checked before the item, so a misspelt action is reported as unknown even when its
  // target is missing too.
  const ActionKind* kind = findAction(action.callback);
  if (!kind) {
    complain("unknown action " + quoted(action.callback) + " (id " + engine::printable(id) + ")");
    return;
  }
  // An id that matches no item arrives here as a null item. Only actions that use the item are
  // refused for it; a playMusic goes on.
  if (kind->usesItem && (!item || !item->pDisplayGroup)) {
    complain(engine::printable(action.callback) + ": no item with id " + quoted(id));
    return;
  }
  kind->run(*this, action, id, item);
}

// Shared by show and hide: alpha 0 fades out and then makes the object invisible, while a higher
// alpha makes it visible first, since the fade could not be seen otherwise.
void TriggersManager::fadeTo(const SceneItemPtr& item, double alpha,
                             const std::vector<std::string>& params, const char* action) {
  if (!item || !item->pDisplayGroup) return;
  const auto& object = item->pDisplayGroup;
  engine::TweenOptions options;
  // Time and delay both default to 1 ms, so a show or hide without parameters takes effect almost
  // at once.
  options.time = timeParam(params, 1, 1, action, "time", item->pId);
  options.delay = timeParam(params, 2, 1, action, "delay", item->pId);
  if (alpha <= 0) {
    // The callback holds the object weakly, so a waiting fade does not keep a removed object alive
    // through it.
    std::weak_ptr<engine::DisplayObject> weak = object;
    options.onComplete = [weak] {
      if (auto o = weak.lock()) o->setVisible(false);
    };
  } else {
    object->setVisible(true);
  }
  // A show and a hide of the same object race otherwise: the hide's end would make a shown
  // object invisible again.
  auto& tweens = engine::runtime().tweens();
  if (auto it = pFades.find(object.get()); it != pFades.end()) tweens.cancel(it->second);
  engine::TweenProps props;
  props.alpha = alpha;
  // One handle is kept per object, under its address. The new tween takes the place of the one
  // cancelled above, so the next show or hide finds the latest.
  pFades[object.get()] = tweens.to(object, props, options);
}

void TriggersManager::showItem(const SceneItemPtr& item, const std::vector<std::string>& params) {
  fadeTo(item, 1, params, "show");
}

void TriggersManager::hideItem(const SceneItemPtr& item, const std::vector<std::string>& params) {
  fadeTo(item, 0, params, "hide");
}

void TriggersManager::playTransition(const SceneItemPtr& item, const std::string& transitionId) {
  if (!item || !item->pDisplayGroup) return;
  // An item may have no transition list at all, which is told apart in the log from a list that
  // lacks this id.
  if (!item->pTransitions) {
    engine::log("Item has no transitions\t" + engine::printable(item->pId));
    return;
  }
  const auto it = item->pTransitions->find(transitionId);
  if (it == item->pTransitions->end()) {
    engine::log("Item han no transition with id\t" + engine::printable(transitionId));
    return;
  }
  // This tween is not entered in pFades, so a later show or hide does not cancel it.
  engine::runtime().tweens().to(item->pDisplayGroup, it->second.props(), it->second.options());
}

// The listener holds the record weakly. A strong pointer would close a ring in which record,
// source item, display object and listener keep one another alive.
engine::ObjectListener TriggersManager::makeHandler(const ActionPtr& action) {
  const engine::Lifetime alive = pLifetime.lifetime();
  std::weak_ptr<ActionRecord> weak = action;
  return [this, alive, weak](const engine::ObjectEvent& event) {
    // Locking keeps the record alive until the handler returns, even when its own action empties
    // pActions.
    auto record = weak.lock();
    // Once the engine or the record is gone, the event is left to other objects. The token is
    // tested before this is used.
    if (!alive.alive() || !record) return false;
    processEvent(&event, *record);
    return true;  // the objects below never see what a trigger took
  };
}

void TriggersManager::attach(const ActionPtr& action) {
  // Records without a source, or whose source has no display object, have nothing to listen on and
  // are skipped.
  const auto& object = action->source ? action->source->pDisplayGroup : nullptr;
  if (!object) return;
  // Attaching twice would run the action twice per event.
  if (action->handler) object->removeEventListener(action->handler);
  // The handle is stored so that the next attach can remove this listener first.
  action->handler = object->addEventListener(action->event, makeHandler(action));
}

void TriggersManager::enableTriggers() {
  // Takes touch and other events alike. A second call replaces the listeners instead of doubling
  // them, because attach removes the old one.
  for (const auto& action : pActions) attach(action);
  pTouchTriggersEnabled = true;
}

void TriggersManager::disableTriggers() {
  for (const auto& action : pActions) {
    // This clears the object completely, including listeners put there by code other than this
    // class.
    if (action->source && action->source->pDisplayGroup)
      action->source->pDisplayGroup->removeAllListeners();
    // The old handle names a listener that no longer exists; zero tells attach that there is
    // nothing to remove.
    action->handler = 0;
  }
  pTouchTriggersEnabled = false;
}

void TriggersManager::enableTouchTriggers() {
  // The flag is shared with enableTriggers and disableTriggers, so after enableTriggers this call
  // does nothing.
  if (pTouchTriggersEnabled) return;
  // After disableTriggers only tap and touch come back this way; actions on other events need
  // enableTriggers.
  for (const auto& action : pActions)
    if (isTouchEvent(action->event)) attach(action);
  pTouchTriggersEnabled = true;
}

void TriggersManager::disableTouchTriggers() {
  // Collects objects rather than records, because several actions can share one source. The second
  // pass uses it to find each record whose listener went with the object's others.
  std::set<const engine::DisplayObject*> cleared;
  for (const auto& action : pActions) {
    if (!isTouchEvent(action->event) || !action->source || !action->source->pDisplayGroup) continue;
    action->source->pDisplayGroup->removeAllListeners();
    cleared.insert(action->source->pDisplayGroup.get());
  }
  // Every listener of those objects went, also those of their other actions.
  for (const auto& action : pActions)
    if (action->source && cleared.count(action->source->pDisplayGroup.get())) action->handler = 0;
  pTouchTriggersEnabled = false;
}

SceneItemPtr TriggersManager::getItemById(const std::string& id) const {
  if (id.empty()) return nullptr;  // items without an id are nobody's target
  // Items are searched in the order they were added, so of two with the same id the first is
  // found.
  for (const auto& item : pItems)
    if (item->pId == id) return item;
  return nullptr;
}

void TriggersManager::destroy() {
  // Forgets the view first, so nothing run from here on can turn its pages.
  pBookScene = nullptr;
  while (!pItems.empty()) pItems.pop_back();
  while (!pActions.empty()) pActions.pop_back();
  // The timers are cancelled while the records still hold their handles; clearing the map first
  // would lose them.
  for (auto& [id, sequence] : pSequences) stopTimer(sequence);
  pSequences.clear();
  pFades.clear();
  // Tells a processEvent or sequence task still running further up the call stack that its items
  // and records are gone, so it returns without touching them.
  ++pGeneration;
}

}  // namespace fabula
