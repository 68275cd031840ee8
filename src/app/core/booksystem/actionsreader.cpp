// The action language reader: every split is literal and keeps empty pieces, so a blank
// belongs to the name beside it and "[]" is one empty id, as content authors wrote it.
#include "app/core/booksystem/actionsreader.h"

#include "app/util/tablehelper.h"

namespace fabula {
namespace {

std::vector<std::string> split(std::string_view delimiter, std::string_view text) {
  static const TableHelper helper;
  return helper.explode(delimiter, text).value_or(std::vector<std::string>{});
}

// The inside of the first "(" and the ")" that closes it; nothing when either is missing.
std::optional<std::string_view> firstGroup(std::string_view call) {
  const size_t open = call.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  int depth = 0;
  for (size_t i = open; i < call.size(); ++i) {
    if (call[i] == '(') ++depth;
    if (call[i] == ')' && --depth == 0) return call.substr(open + 1, i - open - 1);
  }
  return std::nullopt;
}

// A list written between two bracket characters, which are dropped unseen.
std::optional<std::vector<std::string>> bracketList(std::string_view field) {
  if (field.size() < 2) return std::nullopt;
  return split("|", field.substr(1, field.size() - 2));
}

}  // namespace

ActionsText readActions(std::string_view text) {
  ActionsText out;
  for (const auto& piece : split(";", text)) {
    const auto parts = split(":", piece);
    if (parts.size() < 2) {
      out.problems.push_back({ActionProblem::Kind::NoCallPart, piece, "no call part"});
      continue;
    }
    auto malformed = [&](const char* reason) {
      out.problems.push_back({ActionProblem::Kind::Malformed, piece, reason});
    };
    const auto inside = firstGroup(parts[1]);
    if (!inside) {
      malformed("no (...) group");
      continue;
    }
    const auto fields = split(",", *inside);
    if (fields.empty() || fields[0].empty()) {
      malformed("no action name");
      continue;
    }
    ReadAction action{parts[0], fields[0], std::nullopt, {}};
    if (fields.size() >= 2) {
      action.targets = bracketList(fields[1]);
      if (!action.targets) {
        malformed("target list too short");
        continue;
      }
    }
    if (fields.size() >= 3) {
      auto params = bracketList(fields[2]);
      if (!params) {
        malformed("parameter list too short");
        continue;
      }
      action.params = std::move(*params);
    }
    out.actions.push_back(std::move(action));
  }
  return out;
}

}  // namespace fabula
