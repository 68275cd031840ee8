// Reads the small action language of the tale's `actions` attributes into plain records:
// "event:(name,[targets],[params]);..." split literally, nothing trimmed. Pure text work;
// the trigger engine attaches and runs what comes out and prints the problems found.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fabula {

struct ReadAction {
  std::string event;
  std::string callback;
  // Absent when the action names no target list (the source's own id is meant then).
  std::optional<std::vector<std::string>> targets;
  std::vector<std::string> params;
};

struct ActionProblem {
  // NoCallPart: the piece has no ":" at all, reported with the whole text.
  enum class Kind { NoCallPart, Malformed };
  Kind kind = Kind::Malformed;
  std::string piece;   // the action as written
  std::string reason;  // for Malformed: what is wrong, in a few words
};

struct ActionsText {
  std::vector<ReadAction> actions;      // the readable pieces, in order
  std::vector<ActionProblem> problems;  // one per unreadable piece, in order
};

// Every ";"-separated piece that can be read becomes an action; each other piece is one
// problem, and the pieces after it are still read.
ActionsText readActions(std::string_view text);

}  // namespace fabula
