// Attaching and detaching: nothing runs before enableTriggers, enabling twice runs nothing
// twice, disabling clears every listener of the sources, and around a page movement a source
// with a tap and another event keeps only its tap.
#include <gtest/gtest.h>

#include "support.h"

using triggertest::image;
using triggertest::layerOf;
using triggertest::TriggerTest;

namespace {

class Attach : public TriggerTest {
 protected:
  // c: a tap and an onLoad action; d: an onLoad action only.
  void SetUp() override {
    TriggerTest::SetUp();
    build(layerOf(
        image("c", "actions=\"tap:(playFX,[c],[boom|0]);onLoad:(playFX,[c],[splash|0])\"", 300) +
        image("d", "actions=\"onLoad:(playFX,[d],[wind|0])\"", 700)));
  }
  // Effects heard for a tap on c and for onLoad on each source, as "boom splash wind" counts.
  std::string heard() {
    mixer->clearCalls();
    tap("c");
    object("c")->dispatchEvent("onLoad");
    object("d")->dispatchEvent("onLoad");
    return std::to_string(plays("boom")) + " " + std::to_string(plays("splash")) + " " +
           std::to_string(plays("wind"));
  }
};

}  // namespace

TEST_F(Attach, TriggersRunOnlyWhileEnabledAndNeverTwice) {
  EXPECT_FALSE(triggers->pTouchTriggersEnabled);
  EXPECT_EQ(heard(), "0 0 0");
  triggers->enableTriggers();
  EXPECT_TRUE(triggers->pTouchTriggersEnabled);
  triggers->enableTriggers();
  EXPECT_EQ(heard(), "1 1 1");
  for (const auto& a : triggers->pActions) EXPECT_NE(a->handler, 0u) << a->callback;

  // Disabling takes every listener of the sources, also one another part attached.
  int other = 0;
  object("d")->addEventListener("onLoad",
                                [&](const engine::ObjectEvent&) { return ++other, false; });
  triggers->disableTriggers();
  EXPECT_FALSE(triggers->pTouchTriggersEnabled);
  EXPECT_EQ(heard(), "0 0 0");
  EXPECT_EQ(other, 0);
  for (const auto& a : triggers->pActions) EXPECT_EQ(a->handler, 0u) << a->callback;
}

TEST_F(Attach, APageMovementLeavesATappableSourceOnlyItsTouchTriggers) {
  triggers->enableTriggers();
  triggers->disableTouchTriggers();
  EXPECT_FALSE(triggers->pTouchTriggersEnabled);
  EXPECT_EQ(heard(), "0 0 1");  // d has no touch action and keeps its onLoad
  triggers->enableTouchTriggers();
  EXPECT_TRUE(triggers->pTouchTriggersEnabled);
  triggers->enableTouchTriggers();  // already on: nothing added
  EXPECT_EQ(heard(), "1 0 1");

  // A later full enable brings back c's onLoad without doubling the others.
  triggers->enableTriggers();
  EXPECT_EQ(heard(), "1 1 1");
}

TEST_F(Attach, AHandlerOutlivingItsEngineDoesNothing) {
  triggers->enableTriggers();
  const auto c = object("c");
  triggers->destroy();  // the view detaches first; here it did not
  mixer->clearCalls();
  EXPECT_FALSE(c->dispatchEvent("onLoad"));
  triggers.reset();
  EXPECT_FALSE(c->dispatchEvent("onLoad"));
  EXPECT_EQ(plays("splash"), 0);
  triggers = std::make_unique<fabula::TriggersManager>(&view);
}
