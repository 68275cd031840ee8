// The animation item: a figure drawn from sprite sheets, one sprite switching between named
// frame sequences (optionally chaining to a next one when a sequence ends), with an optional
// glowing copy of itself. Trigger actions and popups start, delay, loop and stop its sequences.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/core/booksystem/sceneitem.h"
#include "engine/core/timers.h"
#include "engine/display/imagesheet.h"
#include "engine/sprites/sprite.h"
#include "engine/tween/tween.h"

namespace fabula {

class AnimationItem : public SceneItem {
 public:
  AnimationItem() : SceneItem("animation") {}

  engine::ObjectPtr build(const std::string& id, const XmlNodePtr& element,
                          const std::string& resourcesPath, engine::Folder basePath,
                          const SceneItemPtr& parent) override;
  // Loads one sheet; frame data comes from the resource folder, else from the documents folder.
  void createImageSheet(const XmlNode& spritesheet, const std::string& resourcesPath);
  engine::SpriteSequence createSequence(const XmlNode& sequence);

  // Plays a sequence from its first frame now; `next` follows when it ends.
  void startAnimation(const std::string& name,
                      const std::optional<std::string>& next = std::nullopt);
  // The action "play": p1 sequence, p2 delay in ms (optional), p3 next sequence (optional).
  // Ignored while the figure is playing.
  void playAnimation(const std::vector<std::string>& params);
  // The action "playRandomLoop": p1 sequence, p2 shortest and p3 longest delay in ms, p4 next
  // sequence (optional). Restarts the sequence at one period drawn once per request.
  void playAnimationRandomLoop(const std::vector<std::string>& params);
  // The action "stop": pauses the figure (timers go on).
  void stopAnimation();
  void spriteEvent(const engine::SpriteEvent& event);
  void forwardGlowEffect();
  void backwardGlowEffect();
  void destroy() override;

  engine::GroupPtr pGroup;  // pDisplayGroup as a group
  engine::Folder pBasePath = engine::Folder::Resource;
  std::map<std::string, engine::ImageSheetPtr> pImageSheets;
  std::vector<engine::ImageSheetPtr> pImageSheetList;  // creation order
  engine::ImageSheetPtr pDefaultImageSheet;
  double pFramesSecond = 15;
  engine::SpritePtr pMainSprite;
  engine::SpritePtr pEffectSprite;
  std::optional<std::string> pNextSequence;
  engine::TimerHandle pTimer = 0;
  engine::TimerHandle pRandomTimer = 0;

  static constexpr double kDefaultFramesSecond = 15;
  static constexpr double kGlowHalfMs = 1000;
  static constexpr double kGlowAlpha = 0.5;

 private:
  void tweenGlow(double to, void (AnimationItem::*next)());
  // Runs startAnimation on this item later, unless the item is gone by then.
  engine::TimerFn deferredStart(std::string name, std::optional<std::string> next);
  engine::TweenHandle pGlowTween = 0;
};

}  // namespace fabula
