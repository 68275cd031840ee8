// The parental gate: the challenge in words, the keypad, the red pause after a wrong digit,
// passing once, and every way out (close button, back key) in every state leaving nothing
// pending and the listener uncalled. Taps go through the real input path onto the buttons.
#include "app/scenes/parentalgate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "support.h"

namespace {

using fabula::ParentalGate;

// About 33.3 ms, one frame at 30 per second. The timing checks allow one such frame plus 0.1 ms on
// either side of the delay they expect.
constexpr double kFrameMs = 1000.0 / 30;
// Translation keys in digit order, read with the digit minus one: 1 gives "uno", 9 gives "nueve".
// Reordering them would break the expected challenge text.
const char* kWordKeys[] = {"uno",  "dos",   "tres", "cuatro", "cinco",
                           "seis", "siete", "ocho", "nueve"};

// Each test opens the gate with open(), presses its buttons by name and compares the slots with
// challenge(). The listener given to showParentalGate counts in the fixture, so a test can tell
// whether, and how often, it ran.
class GateTest : public parentstest::ParentsTest {
 protected:
  // A failed EXPECT does not stop the test, so the result may be null and callers must ASSERT it
  // before use.
  std::shared_ptr<ParentalGate> open() {
    fabula::showParentalGate([this] { ++passes; });
    harness->wait(300);
    auto gate = std::dynamic_pointer_cast<ParentalGate>(scenes().getScene("parentalgate"));
    EXPECT_TRUE(gate && settled() && overlay() == "parentalgate");
    return gate;
  }
  // Walks the whole view depth first. A later match replaces an earlier one, so the last object
  // with the name wins; without a match the result is null, which tapOn reports.
  engine::ObjectPtr named(const std::shared_ptr<ParentalGate>& gate, const std::string& name) {
    engine::ObjectPtr found;
    std::function<void(const engine::ObjectPtr&)> walk = [&](const engine::ObjectPtr& o) {
      if (o->name == name) found = o;
      if (auto g = std::dynamic_pointer_cast<engine::Group>(o))
        for (const auto& c : g->children()) walk(c);
    };
    walk(gate->view);
    return found;
  }
  void press(const std::shared_ptr<ParentalGate>& gate, int digit) {
    tapOn(named(gate, "button" + std::to_string(digit)));
  }
  // A digit that is not the one the slot asks for.
  static int wrongFor(int digit) { return digit % 9 + 1; }
  // Slots count from 1 while the challenge array counts from 0, so digits[i] belongs to slot i +
  // 1.
  std::string slotText(const std::shared_ptr<ParentalGate>& gate, int i) {
    return gate->slot(i)->pMultiLineText->text();
  }
  engine::Color slotColour(const std::shared_ptr<ParentalGate>& gate, int i) {
    return gate->slot(i)->pMultiLineText->color();
  }
  // The channels are fractions, compared on the 0 to 255 scale within half a step so that float
  // rounding does not matter. Alpha is not compared.
  static bool isColour(const engine::Color& c, int r, int g, int b) {
    return std::abs(c.r * 255 - r) < 0.5 && std::abs(c.g * 255 - g) < 0.5 &&
           std::abs(c.b * 255 - b) < 0.5;
  }
  bool gateGone() { return settled() && overlay().empty() && !scenes().getScene("parentalgate"); }

  // open() adds 1 for each pass. The test that opens the gate twice adds 10 for its second
  // listener, so the total tells which one ran.
  int passes = 0;
};

// Both languages run on one fixture, so the counters are zeroed each round and the gate must be
// gone before the next round opens it.
TEST_F(GateTest, TheChallengeReadsAsTranslatedWordsAndTheRightDigitsPassItOnce) {
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    fabula::gConfig->setLanguage(language);
    passes = 0;
    below()->taps = 0;
    auto gate = open();
    ASSERT_TRUE(gate);
    const auto digits = gate->challenge();
    std::string expected;
    for (int d : digits) {
      EXPECT_GE(d, 1);
      EXPECT_LE(d, 9);
      const std::string word = fabula::_->t(kWordKeys[d - 1], std::string(language));
      EXPECT_NE(word, kWordKeys[d - 1]) << "shown untranslated";
      // Builds the words in challenge order with ", " between them; the first word gets no
      // separator because the string is still empty.
      expected += (expected.empty() ? "" : ", ") + word;
    }
    EXPECT_EQ(gate->challengeItem()->pMultiLineText->text(), expected);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(slotText(gate, i), "");

    // The backdrop keeps taps from the screen below.
    harness->tap(20, 20);
    EXPECT_EQ(below()->taps, 0);

    // Cleared after the backdrop tap, so the sound counts below cover just the four digits.
    mixer->clearCalls();
    for (int i = 0; i < 4; ++i) {
      press(gate, digits[i]);
      EXPECT_EQ(slotText(gate, i + 1), std::to_string(digits[i]));
      EXPECT_TRUE(isColour(slotColour(gate, i + 1), 14, 57, 71));
    }
    EXPECT_EQ(plays("tap"), 4);
    EXPECT_EQ(plays("snap"), 0);
    // The last right digit closes the entry at once, although the listener runs only after the
    // delay.
    EXPECT_FALSE(gate->isAccepting());
    const double lastTap = now();
    EXPECT_EQ(passes, 0) << "the listener waits a moment after the last digit";
    ASSERT_TRUE(runUntil([&] { return passes > 0; }, 1000));
    // Timed from the end of the tap's frames, within one frame of the delay.
    EXPECT_NEAR(now() - lastTap, ParentalGate::kPassDelayMs, kFrameMs + 0.1);
    press(gate, digits[3]);  // too late: the gate is fading
    // Drops the test's own pointer. This is not the gate's reset() method, which another test
    // calls through the arrow to draw a new challenge.
    gate.reset();
    ASSERT_TRUE(runUntil([&] { return gateGone(); }, 2000));
    harness->wait(1000);
    EXPECT_EQ(passes, 1);
    // The same point as the blocked tap above, so a count going from 0 to 1 shows that the
    // backdrop was what held the tap back.
    harness->tap(20, 20);
    EXPECT_EQ(below()->taps, 1) << "the screen below takes taps again";
  }
}

TEST_F(GateTest, AWrongDigitShowsRedIgnoresTapsForASecondThenGivesANewChallenge) {
  auto gate = open();
  ASSERT_TRUE(gate);
  const auto digits = gate->challenge();
  mixer->clearCalls();
  press(gate, digits[0]);
  // wrongFor stays within 1 to 9 and never returns its argument: 4 gives 5, and 9 gives 9 % 9 + 1
  // = 1.
  press(gate, wrongFor(digits[1]));
  EXPECT_EQ(slotText(gate, 1), std::to_string(digits[0]));
  EXPECT_EQ(slotText(gate, 2), std::to_string(wrongFor(digits[1])));
  // All four slots must turn red, including the two that are still empty.
  for (int i = 1; i <= 4; ++i) EXPECT_TRUE(isColour(slotColour(gate, i), 157, 33, 8)) << i;
  EXPECT_EQ(plays("snap"), 1);
  EXPECT_EQ(plays("tap"), 1);
  EXPECT_FALSE(gate->isAccepting());
  const double wrongAt = now();

  // Taps during the pause change nothing and make no sound, right or wrong.
  for (int d : {digits[1], wrongFor(digits[1]), digits[2], digits[3]}) press(gate, d);
  // The presses above and this wait must together stay shorter than kWrongPauseMs, or the next
  // press would land on the new challenge.
  harness->wait(400);
  press(gate, digits[2]);
  EXPECT_EQ(slotText(gate, 3), "");
  EXPECT_EQ(plays("snap"), 1);
  EXPECT_EQ(plays("tap"), 1);
  // The old challenge stays during the pause.
  EXPECT_EQ(gate->challenge(), digits);

  ASSERT_TRUE(runUntil([&] { return gate->isAccepting(); }, 1500));
  EXPECT_NEAR(now() - wrongAt, ParentalGate::kWrongPauseMs, kFrameMs + 0.1);
  EXPECT_EQ(gate->entryIndex(), 1);
  EXPECT_FALSE(gate->hasPendingWork());
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(slotText(gate, i), "");
    EXPECT_TRUE(isColour(slotColour(gate, i), 14, 57, 71));
  }
  // The new challenge can be passed.
  for (int d : gate->challenge()) press(gate, d);
  EXPECT_TRUE(runUntil([&] { return passes == 1; }, 1000));
}

TEST_F(GateTest, ARepeatedDigitMustBeEnteredInEverySlot) {
  auto gate = open();
  ASSERT_TRUE(gate);
  // Draw until the challenge repeats a digit (more than half of all challenges do).
  auto repeats = [](const std::array<int, 4>& c) {
    // A set drops duplicates: 4, 7, 4, 2 leaves three values, fewer than four, so the challenge
    // repeats a digit.
    return std::set<int>(c.begin(), c.end()).size() < c.size();
  };
  // The limit of 200 draws ends the loop even if reset() stopped changing the challenge; the
  // ASSERT then reports it.
  for (int i = 0; i < 200 && !repeats(gate->challenge()); ++i) gate->reset();
  ASSERT_TRUE(repeats(gate->challenge()));
  const auto digits = gate->challenge();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(gate->entryIndex(), i + 1);
    press(gate, digits[i]);
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(slotText(gate, i + 1), std::to_string(digits[i]));
  EXPECT_TRUE(runUntil([&] { return passes == 1; }, 1000));
}

// Every way out in every state: the gate goes, nothing is left to fire, the listener never runs.
enum class Step { First, Third, WrongPause, Passed };
// The name becomes the end of the test's name, so it must be unique and made of letters and
// digits.
struct ExitCase {
  const char* name;
  Step step;
  bool backKey;  // false: the close button
};

class GateExits : public GateTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(GateExits, LeaveNoPendingWorkAndNoPass) {
  const ExitCase c = GetParam();
  // Counted before the gate opens, so a timer it leaves behind shows up as a difference at the
  // end.
  const size_t timersBefore = engine::runtime().timers().count();
  auto gate = open();
  ASSERT_TRUE(gate);
  const auto digits = gate->challenge();
  // Step::First needs no branch, as a gate just opened is already in that state.
  if (c.step == Step::Third) {
    press(gate, digits[0]);
    press(gate, digits[1]);
    EXPECT_EQ(gate->entryIndex(), 3);
  } else if (c.step == Step::WrongPause) {
    press(gate, wrongFor(digits[0]));
    EXPECT_TRUE(gate->hasPendingWork());
  } else if (c.step == Step::Passed) {
    // Every digit is right, but the listener is still waiting for its delay, so leaving now must
    // cancel the pass.
    for (int d : digits) press(gate, d);
    EXPECT_TRUE(gate->hasPendingWork()) << "the way on waits 100 ms";
  }
  mixer->clearCalls();
  if (c.backKey) {
    harness->key("back");
    harness->key("back");  // a second press while it fades
  } else {
    tapOn(named(gate, "closebutton"));
    tapOn(named(gate, "closebutton"));
  }
  EXPECT_EQ(plays("tap"), 1) << "one click, one exit";
  EXPECT_TRUE(gate->isClosing());
  // Checked straight after the exit, so pending work must be cancelled when closing begins and not
  // when the fade ends.
  EXPECT_FALSE(gate->hasPendingWork());
  gate.reset();
  ASSERT_TRUE(runUntil([&] { return gateGone(); }, 2000));
  harness->wait(1500);
  EXPECT_EQ(passes, 0);
  EXPECT_EQ(engine::runtime().timers().count(), timersBefore);
  EXPECT_EQ(current(), "below");
  harness->tap(20, 20);
  EXPECT_EQ(below()->taps, 1);
  // Gone, the gate keeps the back key no more.
  int reached = 0;
  // Added after the gate has gone; one press arriving here exactly once shows that the gate no
  // longer takes the key.
  engine::runtime().events().addEventListener("key", [&](const engine::Event&) {
    ++reached;
    return true;
  });
  harness->key("back");
  EXPECT_EQ(reached, 1);
}

// Four states times two ways out give eight cases, with names such as
// "States/GateExits.LeaveNoPendingWorkAndNoPass/BackPassed".
INSTANTIATE_TEST_SUITE_P(States, GateExits,
                         ::testing::Values(ExitCase{"CloseFirstDigit", Step::First, false},
                                           ExitCase{"BackFirstDigit", Step::First, true},
                                           ExitCase{"CloseThirdDigit", Step::Third, false},
                                           ExitCase{"BackThirdDigit", Step::Third, true},
                                           ExitCase{"CloseWrongPause", Step::WrongPause, false},
                                           ExitCase{"BackWrongPause", Step::WrongPause, true},
                                           ExitCase{"ClosePassed", Step::Passed, false},
                                           ExitCase{"BackPassed", Step::Passed, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GateTest, EachOpeningStartsFresh) {
  auto gate = open();
  ASSERT_TRUE(gate);
  // Leaves the first gate at its second slot, so an entry index of 1 later can only come from a
  // fresh start.
  press(gate, gate->challenge()[0]);
  // Opened again over itself, as a second tap on the settings button would.
  fabula::showParentalGate([this] { passes += 10; });
  harness->wait(600);
  auto again = std::dynamic_pointer_cast<ParentalGate>(scenes().getScene("parentalgate"));
  ASSERT_TRUE(again);
  // The first gate is still held here, so the new one cannot reuse its address and the comparison
  // is reliable.
  EXPECT_NE(again, gate);
  EXPECT_EQ(again->entryIndex(), 1);
  EXPECT_EQ(slotText(again, 1), "");
  for (int d : again->challenge()) press(again, d);
  // Waits for any change rather than for 10, so a wrong listener shows in the next check: 1 would
  // be the old one, 11 both.
  ASSERT_TRUE(runUntil([&] { return passes != 0; }, 1000));
  EXPECT_EQ(passes, 10) << "only the latest opener's listener runs";
}

TEST_F(GateTest, WithoutItsDescriptionATapOnTheBackdropLetsTheChildOut) {
  // A resource folder with nothing but an empty subfolder, so the scene finds no description file
  // when it opens.
  const std::string resources = documents + "/resources";
  std::filesystem::create_directories(resources + "/resource");
  engine::folders().setResourceDir(resources);
  auto gate = open();
  ASSERT_TRUE(gate);
  EXPECT_TRUE(logged("Error: Scene XML file doesn't exist"));
  harness->tap(480, 666);
  // The tap closes the gate but must not also reach the screen below.
  EXPECT_EQ(below()->taps, 0);
  gate.reset();
  ASSERT_TRUE(runUntil([&] { return gateGone(); }, 2000));
  EXPECT_EQ(passes, 0);
}

}  // namespace
