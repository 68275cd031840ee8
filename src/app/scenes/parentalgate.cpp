// The parental gate: challenge, keypad, the red pause after a wrong digit, the way on.
#include "app/scenes/parentalgate.h"

#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "app/globals.h"
#include "app/scenes/popuppanel.h"
#include "app/util/appsound.h"
#include "app/util/localize.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"

namespace fabula {
namespace {

// Runs a keypad challenge as a modal overlay. create builds the screen and ends in reset, which
// draws the digits; onTapButton checks each tap against the digit at pEntryIndex, and a one-shot
// timer then leads to reset or to pass. pAccepting shuts the keypad while such a timer runs.
// pClosing marks that an exit has begun, by pass, close or hide, and holds off a second one until
// create clears it.
constexpr const char* kTag = "[Parental Gate] - ";
// Position n - 1 holds the word for digit n, so the order matters. The strings are translation
// keys, and are shown themselves when there is no translator.
constexpr const char* kNumberKeys[ParentalGate::kKeys] = {
    "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"};

// Entry slots as designed, and after a wrong digit.
constexpr int kSlotColour[3] = {14, 57, 71};
constexpr int kWrongColour[3] = {157, 33, 8};

}  // namespace

void showParentalGate(std::function<void()> listener) {
  auto& scenes = engine::runtime().scenes();
  // A gate left over from an earlier opening would keep its old challenge and listener; one
  // still on screen is hidden by the new showing instead.
  if (scenes.getSceneName("overlay") != ParentalGate::kSceneName)
    scenes.removeScene(ParentalGate::kSceneName);
  engine::SceneParams params;
  // create reads the listener back by this key and this exact function type; change both places
  // together.
  params.set("listener", std::move(listener));
  scenes.showOverlay(
      ParentalGate::kSceneName,
      engine::SceneOptions{.effect = "fade", .time = 200, .params = params, .isModal = true});
}

void ParentalGate::create(const engine::SceneParams& params) {
  // Cleared before reset runs at the end of create, since reset opens the keypad only when
  // pClosing is false.
  pClosing = false;
  pAccepting = false;
  pListener = params.get<std::function<void()>>("listener", {});

  pBackdrop = engine::Rectangle::create(static_cast<float>(visibleWidth()),
                                        static_cast<float>(visibleHeight()));
  pBackdrop->name = "gatebackdrop";
  pBackdrop->setFillColor({0, 0, 0, 1});
  pBackdrop->setAlpha(kBackdropAlpha);
  pBackdrop->setTouchHandler([](const engine::TouchEvent&) { return true; });
  pBackdrop->setTapHandler([](const engine::TouchEvent&) { return true; });
  coverScreen();
  view->insert(pBackdrop);
  // A window resized while the gate is open: the backdrop follows.
  engine::runtime().events().addEventListener(
      engine::kResizeEvent,
      [this](const engine::Event&) {
        coverScreen();
        return false;
      },
      engine::Lifetime(view));
  pBackKeyListener = engine::runtime().events().addEventListener(
      "key", [this](const engine::Event& e) { return e.get("keyName") == "back" && onBackKey(); },
      engine::Lifetime(view));

  if (!buildFromFile("resource/parentalgate/parentalgate.xml", "resource/parentalgate/")) {
    pSceneLayer.reset();
    // No keypad and no close button: a tap anywhere lets the child out again.
    pBackdrop->setTapHandler([this](const engine::TouchEvent&) {
      if (!pClosing) {
        playTapSound();
        close();
      }
      return true;
    });
    return;
  }
  // Looked up before reset, which puts the challenge text together from these words.
  for (int n = 1; n <= kKeys; ++n)
    pNumberWords[n - 1] = _ ? _->t(kNumberKeys[n - 1]) : std::string(kNumberKeys[n - 1]);
  findItems();
  for (int n = 1; n <= kKeys; ++n) {
    const std::string id = "button" + std::to_string(n);
    auto button = item(id);
    if (!button || !button->pDisplayGroup) {
      engine::log(std::string(kTag) + "Error: item not found: " + id);
      continue;
    }
    // n is captured by value, so each button keeps its own digit after the loop has moved on.
    button->pDisplayGroup->setTapHandler([this, n](const engine::TouchEvent&) {
      onTapButton(n);
      return true;
    });
  }
  if (auto button = item("closebutton"); button && button->pDisplayGroup) {
    // Its own handler rather than onTap: a tap while the gate fades away clicks no more.
    button->pDisplayGroup->setTapHandler([this](const engine::TouchEvent&) {
      if (!pClosing) {
        playTapSound();
        close();
      }
      return true;
    });
  } else {
    engine::log(std::string(kTag) + "Error: item not found: closebutton");
  }
  reset();
}

// An item of another type counts as missing: the cast gives null, which is logged here and skipped
// wherever the texts are used.
void ParentalGate::findItems() {
  auto text = [this](const std::string& id) {
    auto found = std::dynamic_pointer_cast<SimpleTextItem>(item(id));
    if (!found) engine::log(std::string(kTag) + "Error: item not found: " + id);
    return found;
  };
  pTextNumbers = text("textnumbers");
  for (int i = 0; i < kDigits; ++i) pSlots[i] = text("number" + std::to_string(i + 1));
}

void ParentalGate::coverScreen() {
  if (!pBackdrop) return;
  const engine::Rect area = engine::displayConfig().visibleArea();
  // The position is the middle of the visible area, not its corner: an area from x -50 to 1010
  // gives a width of 1060 centred on 480.
  pBackdrop->setSize(area.width(), area.height());
  pBackdrop->setPosition((area.xMin + area.xMax) / 2, (area.yMin + area.yMax) / 2);
}

void ParentalGate::show(engine::Phase phase, const engine::SceneParams&) {
  if (phase == engine::Phase::Will) engine::runtime().scenes().removePreviousScene();
}

void ParentalGate::hide(engine::Phase phase) {
  if (phase != engine::Phase::Will) return;
  // Hidden by whoever asked (a scene change, another overlay): nothing is left to fire.
  pClosing = true;
  pAccepting = false;
  cancelTimers();
}

void ParentalGate::destroy() {
  // The timer callbacks hold a bare this, so they are cancelled before anything they use is let
  // go.
  cancelTimers();
  if (pBackKeyListener) engine::runtime().events().removeEventListener(pBackKeyListener);
  pBackKeyListener = 0;
  pTextNumbers.reset();
  pSlots = {};
  ScreenBase::destroy();
  if (pBackdrop) pBackdrop->removeSelf();
  pBackdrop.reset();
  pListener = {};
}

void ParentalGate::reset() {
  // Each digit is drawn on its own, so one may come up twice in a challenge.
  for (int& digit : pChallenge) digit = engine::random(kKeys);
  if (pTextNumbers) pTextNumbers->changeText(challengeText());
  for (const auto& slot : pSlots)
    if (slot) slot->changeText("");
  setSlotColours(kSlotColour[0], kSlotColour[1], kSlotColour[2]);
  pEntryIndex = 1;
  pAccepting = !pClosing;
}

std::string ParentalGate::challengeText() const {
  std::string text;
  for (int i = 0; i < kDigits; ++i) {
    if (i) text += ", ";
    const int digit = pChallenge[i];
    // A digit out of range, such as the 0 held before the first reset, adds no word, though its
    // comma stays.
    if (digit >= 1 && digit <= kKeys) text += pNumberWords[digit - 1];
  }
  return text;
}

void ParentalGate::setSlotColours(int r, int g, int b) {
  // Scales 0 to 255 down to 0 to 1, so a red of 157 becomes about 0.62.
  for (const auto& slot : pSlots)
    if (slot) slot->setTextColor(r / 255.0f, g / 255.0f, b / 255.0f);
}

// With the challenge 3, 7, 1, 9, the taps 3, 7, 2 fill three slots, the wrong 2 included; then all
// the slots turn red and pEntryIndex stays at 3 until reset puts it back to 1.
void ParentalGate::onTapButton(int digit) {
  if (!pAccepting || pClosing) return;
  if (const auto& slot = pSlots[pEntryIndex - 1]) slot->changeText(std::to_string(digit));
  auto& timers = engine::runtime().timers();
  if (digit != pChallenge[pEntryIndex - 1]) {
    // Shut before the timer starts, so taps during the pause can neither change the entry nor
    // start a second timer.
    pAccepting = false;
    setSlotColours(kWrongColour[0], kWrongColour[1], kWrongColour[2]);
    playAppSound("snap");
    pResetTimer = timers.performWithDelay(
        kWrongPauseMs,
        [this](const engine::TimerEvent&) {
          // Zero means no timer, both to cancelTimers and to hasPendingWork.
          pResetTimer = 0;
          reset();
        },
        1, engine::Lifetime(view));
    return;
  }
  playTapSound();
  if (pEntryIndex < kDigits) {
    ++pEntryIndex;
    return;
  }
  // pEntryIndex stays at 4, within pSlots. Closing the gate before the delay is over cancels the
  // timer, and the listener is not called.
  pAccepting = false;
  pPassTimer = timers.performWithDelay(
      kPassDelayMs,
      [this](const engine::TimerEvent&) {
        pPassTimer = 0;
        pass();
      },
      1, engine::Lifetime(view));
}

void ParentalGate::pass() {
  if (pClosing) return;
  pClosing = true;
  // Taken out first: whatever the listener does, it runs once.
  auto listener = std::move(pListener);
  // A moved-from std::function may hold anything, so it is emptied outright.
  pListener = {};
  engine::runtime().scenes().hideOverlay("fade", kCloseFadeMs);
  if (listener)
    listener();
  else
    engine::log(std::string(kTag) + "Error: passed, but nobody asked where to go next");
}

void ParentalGate::close() {
  if (pClosing) return;
  pClosing = true;
  pAccepting = false;
  // Drops a pass still waiting on its timer as well as a reset.
  cancelTimers();
  engine::runtime().scenes().hideOverlay("fade", kCloseFadeMs);
}

bool ParentalGate::hasPendingWork() const {
  auto& timers = engine::runtime().timers();
  return (pResetTimer && timers.isActive(pResetTimer)) ||
         (pPassTimer && timers.isActive(pPassTimer));
}

void ParentalGate::cancelTimers() {
  auto& timers = engine::runtime().timers();
  if (pResetTimer) timers.cancel(pResetTimer);
  if (pPassTimer) timers.cancel(pPassTimer);
  // With both handles at zero a repeated call does nothing, as when hide or destroy follows close.
  pResetTimer = pPassTimer = 0;
}

bool ParentalGate::onBackKey() {
  auto& scenes = engine::runtime().scenes();
  // Leaves the key to others unless the overlay on show is this very object, not just one of the
  // same name.
  if (scenes.getSceneName("overlay") != sceneName() || scenes.getScene(sceneName()).get() != this)
    return false;
  // The same as the close button, in every state; while leaving the key is just kept.
  if (!pClosing) {
    playTapSound();
    close();
  }
  return true;
}

}  // namespace fabula
