// The parental gate: an overlay that asks for four numbers spelled out in words, to be
// tapped in order on a keypad of nine. Passing it calls the opener's listener once; a wrong
// digit turns the entry red and, a second later, brings a new challenge. It keeps children
// out of the parents area and away from every link that leaves the app.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/scenes/scenenames.h"
#include "app/scenes/screenbase.h"
#include "engine/core/events.h"
#include "engine/core/timers.h"
#include "engine/display/shapes.h"

namespace fabula {

class SimpleTextItem;

class ParentalGate : public ScreenBase {
 public:
  static constexpr const char* kSceneName = scenename::kParentalGate;
  static constexpr int kDigits = 4;
  static constexpr int kKeys = 9;
  static constexpr double kWrongPauseMs = 1000;
  static constexpr double kPassDelayMs = 100;
  static constexpr double kCloseFadeMs = 300;
  static constexpr float kBackdropAlpha = 0.8f;

  void create(const engine::SceneParams& params) override;
  void show(engine::Phase phase, const engine::SceneParams& params) override;
  void hide(engine::Phase phase) override;
  void destroy() override;

  // A new challenge and an empty entry.
  void reset();
  // A tap on the keypad's button for `digit` (1 to 9).
  void onTapButton(int digit);
  // Leaves without calling the listener; a second call does nothing.
  void close();

  const std::array<int, kDigits>& challenge() const { return pChallenge; }
  // The slot the next tap fills, 1 to 4.
  int entryIndex() const { return pEntryIndex; }
  bool isAccepting() const { return pAccepting; }
  bool isClosing() const { return pClosing; }
  // Whether a reset after a wrong digit, or the way on after a pass, is still to come.
  bool hasPendingWork() const;
  // The challenge in words, as shown ("tres, siete, uno, nueve" translated).
  std::string challengeText() const;
  // The text item of entry slot i (1 to 4), and of the challenge; null when not described.
  const std::shared_ptr<SimpleTextItem>& slot(int i) const { return pSlots.at(i - 1); }
  const std::shared_ptr<SimpleTextItem>& challengeItem() const { return pTextNumbers; }

 private:
  void coverScreen();
  void findItems();
  void setSlotColours(int r, int g, int b);
  void pass();
  void cancelTimers();
  bool onBackKey();

  std::function<void()> pListener;
  std::shared_ptr<engine::Rectangle> pBackdrop;
  std::shared_ptr<SimpleTextItem> pTextNumbers;
  std::array<std::shared_ptr<SimpleTextItem>, kDigits> pSlots{};
  std::array<std::string, kKeys> pNumberWords{};
  std::array<int, kDigits> pChallenge{};
  int pEntryIndex = 1;
  bool pAccepting = false;
  bool pClosing = false;
  engine::TimerHandle pResetTimer = 0;
  engine::TimerHandle pPassTimer = 0;
  engine::ListenerHandle pBackKeyListener = 0;
};

// Opens a fresh gate over the screen on show. `listener` runs once, after the gate has begun
// to fade, when an adult passes it; closing the gate runs nothing.
void showParentalGate(std::function<void()> listener);

}  // namespace fabula
