// Decorations moved by formula rather than by frames or tweens: strips that slide and wrap
// ("ticker"), small drifting loops ("float") and lightning that flickers now and then
// ("thunder"). One per-frame callback moves them all; the objects belong to scene items.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/lifetime.h"
#include "engine/core/timers.h"
#include "engine/display/object.h"

namespace fabula {

// One running animation. Only the fields of its kind are used.
struct CodeAnimation {
  // Held weakly: the manager never keeps a gone item's visuals alive.
  engine::WeakObject displayObject;
  std::string type;

  // "ticker"
  double leftBound = 0, rightBound = 0;
  double speedX = 0, speedY = 0;
  double realX = 0, realY = 0;

  // "thunder"
  engine::TimerHandle mainTimer = 0;
  engine::TimerHandle secondaryTimer = 0;
  int numFlashes = 10;
  int currentNumFlashes = 0;

  // "float"
  double xangle = 0, yangle = 0;
  double xangleSpeed = 0, yangleSpeed = 0;
  double xamplitude = 0, yamplitude = 0;
  double xinitial = 0, yinitial = 0;
};

using CodeAnimationPtr = std::shared_ptr<CodeAnimation>;

class CodeAnimationManager {
 public:
  CodeAnimationManager();
  ~CodeAnimationManager();
  CodeAnimationManager(const CodeAnimationManager&) = delete;
  CodeAnimationManager& operator=(const CodeAnimationManager&) = delete;

  // Starts a run: an empty list and the one per-frame registration.
  void init();
  // Parameters as an action writes them (texts) or as the puzzle board passes them (numbers).
  // Returns the new record, or null (after one console line) when the parameters cannot
  // drive the kind or the manager is stopped.
  CodeAnimationPtr addAnimation(const engine::ObjectPtr& displayObject, const std::string& type,
                                const std::vector<std::string>& params);
  CodeAnimationPtr addAnimation(const engine::ObjectPtr& displayObject, const std::string& type,
                                const std::vector<double>& params);
  void onMainTimer(const engine::TimerEvent& event, CodeAnimation& animation);
  void onSecondaryTimer(const engine::TimerEvent& event, CodeAnimation& animation);
  void onEnterFrame(const engine::FrameEvent& event);
  // Ends every animation and the registration; harmless when already stopped.
  void destroy();

  bool isRunning() const { return pAnimations.has_value() && pEnterFrameHandler != 0; }

  // Absent after destroy; a fresh manager has an empty list (and no registration).
  std::optional<std::vector<CodeAnimationPtr>> pAnimations;
  engine::ListenerHandle pEnterFrameHandler = 0;

  static constexpr int kNumFlashes = 10;
  static constexpr int kLongestFlickerMs = 75;

 private:
  struct Param {
    std::optional<double> number;
    std::string text;
  };
  CodeAnimationPtr add(const engine::ObjectPtr& displayObject, const std::string& type,
                       const std::vector<Param>& params);
  bool fillTicker(CodeAnimation& a, const engine::DisplayObject& o, const std::vector<Param>& p);
  bool fillThunder(CodeAnimation& a, const std::vector<Param>& p);
  bool fillFloat(CodeAnimation& a, const engine::DisplayObject& o, const std::vector<Param>& p);
  void startFlicker(CodeAnimation& a, double ms);

  // Timers of the manager hold this weakly, so none fires into a gone manager.
  engine::LifetimeToken pLifetime;
};

}  // namespace fabula
