// The action language reader on its own: literal splits that keep empty pieces and trim
// nothing, the brackets dropped unseen, what is ignored, and every kind of unreadable piece
// reported while the pieces around it are still read.
#include "app/core/booksystem/actionsreader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using fabula::ActionProblem;
using fabula::readActions;

namespace {

// One action as "event|callback|targets or -|params", lists joined with "/".
std::string describe(const fabula::ReadAction& a) {
  auto join = [](const std::vector<std::string>& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) out += (i ? "/" : "") + v[i];
    return out;
  };
  return a.event + "|" + a.callback + "|" + (a.targets ? join(*a.targets) : "-") + "|" +
         join(a.params);
}

std::vector<std::string> read(const std::string& text) {
  std::vector<std::string> out;
  for (const auto& a : readActions(text).actions) out.push_back(describe(a));
  return out;
}

}  // namespace

TEST(ActionsReader, ReadsEventNameTargetsAndParameters) {
  struct Case {
    const char* text;
    std::vector<std::string> actions;
  } cases[] = {
      {"tap:(show,[cloud1|cloud2],[500|200])", {"tap|show|cloud1/cloud2|500/200"}},
      {"tap:(hide)", {"tap|hide|-|"}},
      {"enterPage:(resetText,[text1])", {"enterPage|resetText|text1|"}},
      // Several actions, in order.
      {"seq:(stop,[owl]);seq:(play,[owl],[hoot])", {"seq|stop|owl|", "seq|play|owl|hoot"}},
      // The bracket characters are dropped without being looked at.
      {"tap:(show,<a|b>,{1|2})", {"tap|show|a/b|1/2"}},
      {"tap:(show,xay,zbz)", {"tap|show|a|b"}},
      // Empty pieces are kept: "[]" is one empty id, "[1||3]" three parameters.
      {"tap:(show,[],[1||3])", {"tap|show||1//3"}},
      // Nothing is trimmed: a blank belongs to the name beside it.
      {" tap:( show ,[ a ])", {" tap| show | a |"}},
      // Parts after the call part, text around the group and fields after the third are ignored.
      {"tap:(show,[a],[1]):more:parts", {"tap|show|a|1"}},
      {"tap:xx(playFX,[fx],[boom|0])yy", {"tap|playFX|fx|boom/0"}},
      {"tap:(playFX,[fx],[boom|0],[extra],x)", {"tap|playFX|fx|boom/0"}},
      // The first balanced group: an inner pair stays inside the outer one.
      {"tap:(a(b),[x])(c)", {"tap|a(b)|x|"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read(c.text), c.actions) << c.text;
    EXPECT_TRUE(readActions(c.text).problems.empty()) << c.text;
  }
}

TEST(ActionsReader, AnUnreadablePieceIsOneProblemAndTheOthersAreStillRead) {
  using Kind = ActionProblem::Kind;
  struct Case {
    const char* text;
    Kind kind;
    const char* piece;
  } cases[] = {
      {"tap(show)", Kind::NoCallPart, "tap(show)"},
      {"", Kind::NoCallPart, ""},
      {"tap:show", Kind::Malformed, "tap:show"},            // no group at all
      {"tap:(show,[a]", Kind::Malformed, "tap:(show,[a]"},  // never closed
      {"tap:)show(", Kind::Malformed, "tap:)show("},        // closed before it opens
      {"tap:(,[a])", Kind::Malformed, "tap:(,[a])"},        // no action name
      {"tap:()", Kind::Malformed, "tap:()"},
      {"tap:(show,a)", Kind::Malformed, "tap:(show,a)"},  // a list needs its two brackets
      {"tap:(show,,[1])", Kind::Malformed, "tap:(show,,[1])"},
      {"tap:(show,[a],)", Kind::Malformed, "tap:(show,[a],)"},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("a:(hide);") + c.text + ";b:(show)";
    const auto result = readActions(text);
    ASSERT_EQ(result.problems.size(), 1u) << text;
    EXPECT_EQ(result.problems[0].kind, c.kind) << text;
    EXPECT_EQ(result.problems[0].piece, c.piece) << text;
    EXPECT_EQ(read(text), (std::vector<std::string>{"a|hide|-|", "b|show|-|"})) << text;
  }
  // A ";" at the end makes an empty last action.
  const auto trailing = readActions("tap:(show);");
  EXPECT_EQ(trailing.actions.size(), 1u);
  ASSERT_EQ(trailing.problems.size(), 1u);
  EXPECT_EQ(trailing.problems[0].kind, Kind::NoCallPart);
}
