// The shipped tale through the real tale view: in every scene the entry actions, the
// sequences they start and a tap on every tappable figure run without one trigger complaint.
#include <gtest/gtest.h>

#include "../talescene/support.h"
#include "app/core/booksystem/scenes/bookscene.h"
#include "app/core/booksystem/triggersmanager.h"

namespace {

class ShippedTale : public taletest::TaleTest {
 protected:
  void frames(double ms) {
    const double until = now() + ms;
    while (now() < until) engine::runtime().advanceFrame();
  }
  // Lines that the trigger engine prints about content it cannot run.
  std::vector<std::string> complaints() const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      for (const char* mark :
           {"[Triggers Manager]", "Syntax Error in Trigger", "Item has no transitions",
            "Item han no transition", "Sequence doesn't exist", "Last task of a sequence"})
        if (l.find(mark) != std::string::npos) out.push_back(l);
    return out;
  }
};

}  // namespace

TEST_F(ShippedTale, EveryScenesActionsAndSequencesRunWithoutAComplaint) {
  fabula::gBookManager->loadFromFile("book.xml", "library/chispa/", engine::Folder::Resource);
  ASSERT_EQ(fabula::gBookManager->pScenes.size(), 15u);
  int taps = 0;
  for (const auto& entry : fabula::gBookManager->pScenes) {
    lines.clear();
    fabula::gBookManager->gotoScene(entry.id);
    ASSERT_TRUE(untilTaleView()) << entry.id;
    auto view = std::dynamic_pointer_cast<fabula::BookScene>(scenes().getScene(current()));
    ASSERT_TRUE(view && view->triggers()) << entry.id;
    frames(6500);  // the longest first wait of a shipped sequence is 6 s
    const auto actions = view->triggers()->pActions;
    for (const auto& a : actions) {
      if (a->event != "tap" || !a->source->pDisplayGroup) continue;
      a->source->pDisplayGroup->dispatchEvent("tap");
      ++taps;
    }
    frames(3000);
    EXPECT_EQ(complaints(), std::vector<std::string>{}) << entry.id;
  }
  EXPECT_GT(taps, 15);
  const auto& calls = mixer->calls();
  EXPECT_GT(std::count_if(
                calls.begin(), calls.end(),
                [](const std::string& c) { return c.find("fx_twinkle.mp3") != std::string::npos; }),
            5);  // the sequences' effects were heard
}
