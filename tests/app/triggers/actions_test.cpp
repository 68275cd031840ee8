// Running actions: show and hide over time, touches that play effects and are consumed, the
// view's and pages' events, the item kinds each action drives, sounds once per target id,
// code animations, tale navigation, and one console line for every action that cannot run.
#include <gtest/gtest.h>

#include "app/core/booksystem/sceneitems/animationitem.h"
#include "app/core/booksystem/sceneitems/scrolltextitem.h"
#include "app/core/booksystem/sceneitems/textitem.h"
#include "support.h"

using triggertest::figure;
using triggertest::image;
using triggertest::layerOf;
using triggertest::TriggerTest;

namespace {

// Adds nothing to the shared fixture. TEST_F takes the suite name from the fixture class, so the
// type only groups these tests under their own name.
class Actions : public TriggerTest {};

// A text of two pages in which only the first has a voiceoff. Going to page 2 therefore adds no
// narration, and each p1.mp3 heard stands for one start of page 1. Pages count from 1.
const char* kPages = R"(<item type="text" id="text1"><pages>
  <page><paragraph left="0" top="0" width="400" fontsize="20" color="#000000"><translation lang="en">One.</translation></paragraph><voiceoff>p1.mp3</voiceoff></page>
  <page><paragraph left="0" top="0" width="400" fontsize="20" color="#000000"><translation lang="en">Two.</translation></paragraph></page>
</pages></item>)";

}  // namespace

// The parameters are time, then delay: 300 ms of fading after 100 ms of waiting. The checks fall
// at 100 ms (alpha 0), at 250 ms (150 of 300 ms faded, so 0.5) and at 420 ms, past the end at 400.
TEST_F(Actions, ShowMakesTheTargetsVisibleAndFadesThemInAfterTheDelay) {
  build(layerOf(image("a", "visible=\"0\" alpha=\"0\"", 200) +
                image("b", "visible=\"0\" alpha=\"0\"", 400) +
                image("c", "actions=\"tap:(show,[a|b],[300|100])\"", 700)));
  triggers->enableTriggers();
  tap("c");
  // Visibility switches on with the tap itself, before the delay is over; only the alpha waits. An
  // item that has just been shown is thus visible but still fully transparent.
  for (const char* id : {"a", "b"}) EXPECT_TRUE(object(id)->isVisible()) << id;
  runFor(100);
  EXPECT_FLOAT_EQ(object("a")->alpha(), 0);  // still waiting
  runFor(150);
  // The alpha moves in whole frames, so the middle can only be met roughly. A frame of about 33 ms
  // is 0.11 of a 300 ms fade, just inside the tolerance.
  EXPECT_NEAR(object("a")->alpha(), 0.5, 0.12);
  runFor(170);
  for (const char* id : {"a", "b"}) EXPECT_FLOAT_EQ(object(id)->alpha(), 1) << id;
  // The source is not in the target list, so the action must leave it alone. A source is its own
  // target only when the action has no list.
  EXPECT_TRUE(object("c")->isVisible());
  EXPECT_FLOAT_EQ(object("c")->alpha(), 1);
  // The streamed part of a failed expectation is evaluated only on failure, so front() is not
  // called on an empty vector here.
  EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(Actions, HideFadesOutByDefaultInOneMsAfterOneMsThenHides) {
  // With no target list the action applies to its own source, and with no parameters both time and
  // delay fall back to 1 ms. The fade is over 2 ms after the tap, within a single frame.
  build(layerOf(image("c", "actions=\"tap:(hide)\"")));
  triggers->enableTriggers();
  tap("c");
  // The item is hidden only at the end of the fade, so it must still be visible straight after the
  // tap.
  EXPECT_TRUE(object("c")->isVisible());
  frame();
  EXPECT_FLOAT_EQ(object("c")->alpha(), 0);
  EXPECT_FALSE(object("c")->isVisible());
}

TEST_F(Actions, AShowAfterAHideWinsInsteadOfEndingHidden) {
  build(layerOf(image("a")));
  const auto a = triggers->getItemById("a");
  // Left alone, this hide would end at 300 ms and switch the item off.
  triggers->hideItem(a, {"300", "0"});
  runFor(100);
  triggers->showItem(a, {"300", "0"});
  // Runs to 700 ms in all, past both the end of the show at 400 ms and the moment when the earlier
  // hide would have ended. A hide that was still pending would leave the item invisible here.
  runFor(600);
  EXPECT_TRUE(object("a")->isVisible());
  EXPECT_FLOAT_EQ(object("a")->alpha(), 1);
}

TEST_F(Actions, ATouchActionRunsOnEveryPhaseAndTakesTheTouchFromWhatLiesBelow) {
  build(layerOf(
      "<item type=\"image\" id=\"back\" left=\"480\" top=\"666\" width=\"960\" height=\"1332\">"
      "<file>scene1/background.jpg</file></item>" +
      image("c", "actions=\"touch:(playFX,[c],[splash|0])\"")));
  int below = 0;
  // The comma expression counts the event and then returns true, so this listener takes the
  // touches that reach it.
  object("back")->addEventListener("touch",
                                   [&](const engine::ObjectEvent&) { return ++below, true; });
  triggers->enableTriggers();

  const auto p = centre("c");
  auto& input = engine::input();
  input.touch(engine::TouchPhase::Began, p.x, p.y);
  EXPECT_EQ(plays("splash"), 1);
  for (int k = 1; k <= 3; ++k) input.touch(engine::TouchPhase::Moved, p.x + 10 * k, p.y);
  input.touch(engine::TouchPhase::Ended, p.x + 30, p.y);
  // The count adds up from the start of the test: one Began, three Moved and one Ended make five.
  EXPECT_EQ(plays("splash"), 5);
  EXPECT_EQ(below, 0);  // the view's swipe never sees it

  // Started beside the source, the touch reaches what lies below.
  input.touch(engine::TouchPhase::Began, 40, 40);
  input.touch(engine::TouchPhase::Ended, 40, 40);
  EXPECT_EQ(below, 2);
  EXPECT_EQ(plays("splash"), 5);
}

TEST_F(Actions, EveryActionForTheSameEventOnTheSameSourceRuns) {
  build(layerOf(
      image("a", "visible=\"0\"", 200) +
      image("c",
            "actions=\"tap:(playFX,[c],[boom|0]);tap:(show,[a]);onLoad:(playFX,[c],[wind|0])\"")));
  triggers->enableTriggers();
  tap("c");
  EXPECT_EQ(plays("boom"), 1);
  // Showing sets visibility at once, so no frame has to run between the tap and this check.
  EXPECT_TRUE(object("a")->isVisible());
  EXPECT_EQ(plays("wind"), 0);  // another event's action waits for its event
}

TEST_F(Actions, TheViewsAndThePagesEventsRunTheirActions) {
  build(layerOf(
      std::string(kPages) +
      "<item type=\"scrolltext\" id=\"text2\" left=\"480\" top=\"1190\" width=\"690\" "
      "height=\"200\">"
      "<speech>scene1.mp3</speech><paragraph left=\"0\" top=\"0\" width=\"640\" fontsize=\"36\" "
      "color=\"#3d2c55\"><translation lang=\"en\">Once upon a "
      "time.</translation></paragraph></item>"));
  give("scene1.mp3", 20000);
  // A bare item stands in for a page. Its display group is what matters, since the page's event is
  // dispatched there.
  auto page = std::make_shared<fabula::PlainItem>("page", "p1", engine::Group::create());
  // The actions are added before enableTriggers, which is the call that attaches listeners to the
  // sources.
  triggers->addActions(viewItem, "enterScene:(playMusic,[mainScene],[song|-1])");
  triggers->addActions(page, "enterPage:(resetText,[text1|text2])");
  triggers->enableTriggers();

  stage->dispatchEvent("enterScene");
  EXPECT_EQ(plays("play 2 song loops=-1"), 1);

  // Each time the page becomes current both texts start again with their narration.
  auto text = item<fabula::TextItem>("text1");
  for (int k = 0; k < 2; ++k) {
    // Moves to page 2 first so that the reset has something to undo; otherwise page 1 would prove
    // nothing.
    text->nextParagraph(nullptr, &view);
    page->pDisplayGroup->dispatchEvent("enterPage");
    EXPECT_EQ(text->pCurrentPage, 1);
  }
  // The paged text's narration arrives in the narrations list, while the scroll text plays its
  // speech through the mixer. Both must be heard exactly once per enterPage, so twice in two
  // rounds.
  EXPECT_EQ(narrations, (std::vector<std::string>{"p1.mp3", "p1.mp3"}));
  EXPECT_EQ(plays("play 3 scene1.mp3"), 2);
  EXPECT_EQ(item<fabula::ScrollTextItem>("text2")->pMovementParameters.autoScroll,
            fabula::ScrollTextItem::AutoScroll::On);
}

TEST_F(Actions, ItemActionsDriveTheirKinds) {
  build(layerOf(figure("fig") + kPages +
                "<item type=\"image\" id=\"t\" left=\"100\" top=\"100\" width=\"50\" height=\"50\">"
                "<file>scene1/background.jpg</file><transitions>"
                "<transition id=\"grow\" xscale=\"2\" time=\"300\" /></transitions></item>"));
  auto fig = item<fabula::AnimationItem>("fig");
  auto text = item<fabula::TextItem>("text1");
  // Runs an action directly, without a listener or an event, so the event name x is only there to
  // satisfy the syntax. Only the first action of the text runs, and the text must hold a readable
  // one, because front() on an empty list is undefined.
  auto run = [&](const std::string& actions) {
    triggers->processEvent(nullptr, *triggers->parseActions(viewItem, actions).front());
  };

  run("x:(play,[fig],[yawn])");
  EXPECT_TRUE(fig->pMainSprite->isPlaying());
  EXPECT_EQ(fig->pMainSprite->sequence(), "yawn");
  run("x:(stop,[fig])");
  EXPECT_FALSE(fig->pMainSprite->isPlaying());
  run("x:(playRandomLoop,[fig],[idle|3000|3000])");
  EXPECT_NE(fig->pRandomTimer, 0u);

  // The page goes from 1 to 2, stays at 2 when the view is asked to turn, returns to 1, and stays
  // there on the last call. Only the two steps beyond an end reach the view, which is why its list
  // holds two calls and not four.
  run("x:(nextParagraph,[text1])");
  EXPECT_EQ(text->pCurrentPage, 2);
  run("x:(nextParagraph,[text1])");  // past the last page the view turns
  run("x:(previousParagraph,[text1])");
  EXPECT_EQ(text->pCurrentPage, 1);
  run("x:(previousParagraph,[text1])");
  EXPECT_EQ(view.calls, (std::vector<std::string>{"1400 leave", "-1400 leave"}));

  run("x:(playTransition,[t],[grow])");
  // Runs a little past the transition's 300 ms, so the scale must have arrived at exactly 2.
  runFor(350);
  EXPECT_FLOAT_EQ(object("t")->xScale(), 2);

  run("x:(float,[t],[1|1|1|2])");
  run("x:(ticker,[t],[0|100|20|20|right])");
  run("x:(thunder,[t],[9000])");
  const auto& animations = *fabula::gCodeAnimationsManager->pAnimations;
  // Stops the test on a wrong count, because the lines below index the list. The animations stand
  // in the order they were started: float, ticker, thunder.
  ASSERT_EQ(animations.size(), 3u);
  EXPECT_EQ(animations[1]->type, "ticker");
  EXPECT_EQ(animations[2]->displayObject.lock(), object("t"));
  EXPECT_TRUE(lines.empty()) << lines.front();
}

// The ids in these target lists belong to no item, as no layer is built. Sound actions use the
// list only to decide how often they run and report no missing target.
TEST_F(Actions, SoundActionsRunOncePerTargetId) {
  struct Case {
    const char* actions;
    const char* call;
    int times;
  } cases[] = {
      {"x:(playFX,[a|b],[boom|0])", "boom loops=0", 2},
      {"x:(playFX,[a],[boom|2|extra])", "boom loops=2", 1},
      {"x:(playAmbience,[a],[wind|ignored])", "play 1 wind loops=-1", 1},
      {"x:(playMusic,[a],[song|-1])", "play 2 song loops=-1", 1},
      {"x:(playMusic,[a],[song])", "play 2 song loops=0", 1},
  };
  for (const auto& c : cases) {
    // Each case counts its own calls only.
    mixer->clearCalls();
    for (const auto& a : triggers->parseActions(viewItem, c.actions))
      triggers->processEvent(nullptr, *a);
    EXPECT_EQ(plays(c.call), c.times) << c.actions;
    // Leaves music and ambience stopped, so each case starts from silence.
    fabula::gSoundManager->stopMusic();
    fabula::gSoundManager->stopAmbience();
  }

  auto run = [&](const std::string& actions) {
    triggers->processEvent(nullptr, *triggers->parseActions(viewItem, actions).front());
  };
  run("x:(playMusic,[a],[song|-1])");
  run("x:(playAmbience,[a],[wind])");
  run("x:(pauseMusic,[a])");
  run("x:(pauseAmbience,[a])");
  // Music plays on channel 2 and ambience on channel 1, the numbers also seen in the expected play
  // calls.
  EXPECT_TRUE(mixer->isPaused(2));
  EXPECT_TRUE(mixer->isPaused(1));
  run("x:(resumeMusic,[a])");
  run("x:(resumeAmbience,[a])");
  EXPECT_TRUE(mixer->isPlaying(2));
  EXPECT_TRUE(mixer->isPlaying(1));
  run("x:(stopMusic,[a])");
  run("x:(stopAmbience,[a])");
  EXPECT_FALSE(mixer->isActive(2));
  EXPECT_FALSE(mixer->isActive(1));
}

TEST_F(Actions, NavigationActionsMoveThroughTheTale) {
  auto run = [&](const std::string& actions) {
    triggers->processEvent(nullptr, *triggers->parseActions(viewItem, actions).front());
  };
  run("x:(gotoScene,[a],[s3])");
  // Scenes count from 1. The destination comes from the parameters, and the target id plays no
  // part in finding it.
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 3);
  EXPECT_EQ(fabula::gBookManager->pSceneId, "s3");
  run("x:(gotoSettings,[a])");  // reading starts again at the first scene
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 1);
  lines.clear();
  run("x:(gotoScene,[a],[nowhere])");
  EXPECT_TRUE(logged("[Book Manager] - Error: Scene not found: nowhere"));
  // A failed jump must leave the reading position as it was.
  EXPECT_EQ(fabula::gBookManager->pCurrentScene, 1);
}

TEST_F(Actions, AnActionThatCannotRunSaysSoOnceAndTheRestOfTheTextRuns) {
  const std::string kTag = "[Triggers Manager] - Error: ";
  // A valid action follows each faulty one, and its boom proves that reading went on. Texts are
  // split at the semicolon first, so even a group that is never closed cannot swallow it.
  const std::string rest = ";tap:(playFX,[fx],[boom|0])";
  struct Case {
    std::string actions;
    std::string line;
    int booms = 1;
  } cases[] = {
      {"tap:(dance,[a])", kTag + "unknown action \"dance\" (id a)"},
      {"tap:(gotoPage,[a],[p2])", kTag + "gotoPage: no item offers it (id a, page \"p2\")"},
      {"tap:(show,[ghost])", kTag + "show: no item with id \"ghost\""},
      {"tap:(stop,[ghost])", kTag + "stop: no item with id \"ghost\""},
      {"tap:(play,[a],[idle])", kTag + "play: item a is not an animation"},
      {"tap:(nextParagraph,[a])", kTag + "nextParagraph: item a is not a paged text"},
      {"tap:(resetText,[a])", kTag + "resetText: item a is not a text"},
      {"tap:(playTransition,[a],[spin])", "Item has no transitions\ta"},
      {"tap:(playTransition,[t],[nope])", "Item han no transition with id\tnope"},
      {"tap:(playSequence,[a],[nope])", "Sequence doesn't exist\tnope"},
      {"tap:(playFX,[fx],[boom|often])",
       kTag + "playFX: loop count is not a whole number from -1 up: \"often\" (id fx)", 2},
      {"tap(show)", "Syntax Error in Trigger: tap(show)" + rest},
      {"tap:show", kTag + "malformed action \"tap:show\" (no (...) group) on c"},
      {"tap:(show,[a],[1", kTag + "malformed action \"tap:(show,[a],[1\" (no (...) group) on c"},
      {"tap:(show,a)", kTag + "malformed action \"tap:(show,a)\" (target list too short) on c"},
  };
  for (const auto& c : cases) {
    // Cleared before the build, so a line logged while the text is read counts as well as one
    // logged at the tap.
    lines.clear();
    mixer->clearCalls();
    build(layerOf(
        image("a") +
        "<item type=\"image\" id=\"t\" left=\"100\" top=\"100\" width=\"50\" height=\"50\">"
        "<file>scene1/background.jpg</file><transitions><transition id=\"grow\" xscale=\"2\" />"
        "</transitions></item>" +
        image("c", "actions=\"" + c.actions + rest + "\"", 700)));
    triggers->enableTriggers();
    tap("c");
    EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.actions;
    // The unreadable loop count expects two booms: that effect still plays, and the valid action
    // adds its own.
    EXPECT_EQ(plays("boom"), c.booms) << c.actions;
    // Listeners are taken off while their sources still exist, then the engine and the layer are
    // destroyed. Each case builds the same ids again and the first registered item wins, so
    // leftovers would become the targets of the next case.
    triggers->disableTriggers();
    triggers->destroy();
    layers.back()->destroy();
    layers.clear();
  }
}

TEST_F(Actions, TimesThatAreNoNumbersFallBackToTheirDefaults) {
  build(layerOf(image("a", "visible=\"0\" alpha=\"0\"") + figure("fig")));
  const auto a = triggers->getItemById("a");
  // A negative delay is refused just like a word. Time and delay are checked separately, so each
  // gives its own line and its own default.
  triggers->showItem(a, {"soon", "-5"});
  triggers->processEvent(nullptr,
                         *triggers->parseActions(viewItem, "x:(play,[fig],[yawn|later])").front());
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          "[Triggers Manager] - Error: show: time is not a number of ms: \"soon\" (id a)",
          "[Triggers Manager] - Error: show: delay is not a number of ms: \"-5\" (id a)",
          "[Triggers Manager] - Error: play: delay is not a number of ms: \"later\" (id fig)"}));
  EXPECT_TRUE(item<fabula::AnimationItem>("fig")->pMainSprite->isPlaying());  // no delay: at once
  frame();
  EXPECT_FLOAT_EQ(object("a")->alpha(), 1);  // 1 ms after 1 ms
}

// Times no scene can wait (beyond a day) are refused with the bounded reader's one line each
// and fall back to the default, like times that are no numbers.
TEST_F(Actions, TimesBeyondADayFallBackWithOneLineEach) {
  build(layerOf(image("a", "visible=\"0\" alpha=\"0\"")));
  // Both values are valid numbers, so it is the range check that refuses them. A day is 86,400,000
  // ms, and 1e12 ms would be over 31 years.
  triggers->showItem(triggers->getItemById("a"), {"1e300", "1e12"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("show: time (id a) = 1e300 is outside"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("show: delay (id a) = 1e12 is outside"), std::string::npos) << lines[1];
  frame();
  EXPECT_FLOAT_EQ(object("a")->alpha(), 1);  // the default 1 ms, not a wait of ages
}

TEST_F(Actions, TheFirstRegisteredItemWithAnIdIsTheTarget) {
  // The background layer is built before the tale's layers; a group's items come before it.
  build(layerOf(image("twin", "", 100) + image("twin", "", 300)));
  // The group and the image inside it share the id box, which shows which of the two a lookup
  // finds.
  build(layerOf(image("twin", "", 500) + "<item type=\"group\" id=\"box\">" +
                image("box", "", 700) + "</item>"));
  const auto& first = layers.front()->pItems.front();
  EXPECT_EQ(triggers->getItemById("twin"), first);
  EXPECT_EQ(triggers->getItemById("box"), layers.back()->pItems.back());
  EXPECT_EQ(triggers->getItemById("box")->pType, "image");
  // An empty id gives null.
  EXPECT_EQ(triggers->getItemById(""), nullptr);

  triggers->processEvent(nullptr, *triggers->parseActions(viewItem, "x:(hide,[twin])").front());
  frame();
  // Counts hidden items over both layers. Three items are called twin, and exactly one of them may
  // change.
  int hidden = 0;
  for (const auto& layer : layers)
    for (const auto& i : layer->pItems) hidden += !i->pDisplayGroup->isVisible();
  EXPECT_EQ(hidden, 1);
  EXPECT_FALSE(first->pDisplayGroup->isVisible());
}
