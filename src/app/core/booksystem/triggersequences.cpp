// The trigger engine's sequences: timed lists of actions read from a tale scene's
// `sequences` element and played on one-shot timers, with pauses and counted rounds.
#include <algorithm>
#include <climits>
#include <cmath>

#include "app/core/booksystem/triggersmanager.h"
#include "app/util/boundednumber.h"
#include "app/util/xmlparser.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"

namespace fabula {
namespace {

constexpr const char* kTag = "[Triggers Manager] - ";

int roundsFrom(const XmlNode& sequence, const std::string& id) {
  const auto text = sequence.attr("@loop");
  if (!text) return 1;
  const auto value = toNumber(*text);
  if (!value) {
    engine::log(std::string(kTag) + "Error: loop is not a number: \"" + engine::printable(*text) +
                "\" (sequence " + engine::printable(id) + "), playing one round");
    return 1;
  }
  return static_cast<int>(std::clamp(std::trunc(*value), double{INT_MIN}, double{INT_MAX}));
}

}  // namespace

void TriggersManager::addSequences(const XmlNode& sequences) {
  for (const auto& sequence : sequences["sequence"]) addSequence(*sequence);
}

void TriggersManager::addSequence(const XmlNode& node) {
  const auto id = node.attr("@id");
  if (!id) {
    engine::log(std::string(kTag) + "Error: a sequence without an id is left out");
    return;
  }
  const std::string name = engine::printable(*id);
  SequenceRecord record;
  record.id = *id;
  record.pLoops = roundsFrom(node, *id);
  for (const auto& element : node["task"]) {
    SequenceTask task;
    const auto actions = element->attr("@actions");
    if (actions && *actions == "pause") {
      task.pause = true;
      record.pTasks.push_back(std::move(task));
      continue;
    }
    if (auto time = boundedAttr(*element, "@time")) {
      task.pTime = *time;
    } else if (!element->attrNumber("@time")) {  // a refused time has had its own line
      engine::log(std::string(kTag) + "Error: a task without a time in ms runs at once (sequence " +
                  name + ")");
    }
    if (actions)
      task.pActions = parseActions(nullptr, *actions);
    else
      engine::log(std::string(kTag) + "Error: a task without actions only waits (sequence " + name +
                  ")");
    record.pTasks.push_back(std::move(task));
  }
  if (record.pTasks.empty())
    engine::log(std::string(kTag) + "Error: sequence has no tasks: " + name);
  auto it = pSequences.find(*id);
  if (it != pSequences.end()) {
    stopTimer(it->second);
    it->second = std::move(record);
  } else {
    pSequences.emplace(*id, std::move(record));
  }
}

bool TriggersManager::pending(const SequenceRecord& sequence) const {
  return sequence.pTimer != 0 && engine::runtime().timers().isActive(sequence.pTimer);
}

void TriggersManager::stopTimer(SequenceRecord& sequence) {
  if (sequence.pTimer) engine::runtime().timers().cancel(sequence.pTimer);
  sequence.pTimer = 0;
}

void TriggersManager::planTask(SequenceRecord& sequence, int index) {
  const double wait = sequence.pTasks[static_cast<size_t>(index) - 1].pTime;
  sequence.pTimer = engine::runtime().timers().performWithDelay(
      wait, [this, id = sequence.id](const engine::TimerEvent&) { onSequenceTimer(id); }, 1,
      pLifetime.lifetime());
}

void TriggersManager::onSequenceTimer(const std::string& id) {
  auto it = pSequences.find(id);
  if (it == pSequences.end()) return;
  it->second.pTimer = 0;  // it has fired: the sequence is not waiting any more
  nextSequenceTask(it->second);
}

void TriggersManager::playSequence(const std::string& id) {
  auto it = pSequences.find(id);
  if (it == pSequences.end()) {
    engine::log("Sequence doesn't exist\t" + engine::printable(id));
    return;
  }
  auto& sequence = it->second;
  if (pending(sequence)) return;  // running: the timer is the only guard
  if (sequence.pRunningTasks > 0) {
    // Started by its own task: once that task is done, not inside it.
    sequence.pRestartAsked = true;
    return;
  }
  nextSequenceTask(sequence);
}

void TriggersManager::nextSequenceTask(SequenceRecord& sequence) {
  const int count = static_cast<int>(sequence.pTasks.size());
  if (count == 0) return;
  if (sequence.pIndex < 1 || sequence.pIndex > count) sequence.pIndex = 1;
  int index = sequence.pIndex;
  if (sequence.pTasks[static_cast<size_t>(index) - 1].pause) {
    if (index == count) {
      // Stays at the pause: there is nothing after it to run, now or later.
      engine::log("Warning: Last task of a sequence cannot be pause");
      return;
    }
    sequence.pIndex = ++index;
  }

  const auto generation = pGeneration;
  // A copy: an action may replace or drop the sequences while the task runs.
  const auto actions = sequence.pTasks[static_cast<size_t>(index) - 1].pActions;
  ++sequence.pRunningTasks;
  for (const auto& action : actions) {
    processEvent(nullptr, *action);
    if (generation != pGeneration) return;  // the engine was destroyed, and the record with it
  }
  --sequence.pRunningTasks;

  sequence.pIndex = index + 1;
  if (sequence.pIndex > count) {
    sequence.pIndex = 1;
    stopTimer(sequence);
    if (sequence.pTasks.front().pause) {
      // waits for the next playSequence, never counting rounds
    } else if (sequence.pLoops == 0) {
      planTask(sequence, 1);
    } else if (++sequence.pCurrentLoop < sequence.pLoops) {
      planTask(sequence, 1);
    } else {
      sequence.pCurrentLoop = 1;  // finished
    }
  } else if (sequence.pTasks[static_cast<size_t>(sequence.pIndex) - 1].pause) {
    stopTimer(sequence);  // halts before the pause
  } else {
    planTask(sequence, sequence.pIndex);
  }
  restartIfAsked(sequence);
}

void TriggersManager::restartIfAsked(SequenceRecord& sequence) {
  if (!sequence.pRestartAsked || sequence.pRunningTasks > 0) return;
  sequence.pRestartAsked = false;
  if (pending(sequence)) return;  // it goes on by its own timer
  const double now = engine::runtime().clock().nowMs();
  if (sequence.pLastRestartAt == now) {
    engine::log(std::string(kTag) +
                "Warning: sequence starts itself again at once, stopped until played again: " +
                engine::printable(sequence.id));
    return;
  }
  sequence.pLastRestartAt = now;
  nextSequenceTask(sequence);
}

}  // namespace fabula
