// The image item: one picture at a given size, optionally glowing (an additive copy that
// breathes in and out) or pulsing (the picture itself fading in and out), for its whole life.
#pragma once

#include "app/core/booksystem/sceneitem.h"
#include "engine/display/image.h"
#include "engine/tween/tween.h"

namespace fabula {

class ImageItem : public SceneItem {
 public:
  ImageItem() : SceneItem("image") {}

  engine::ObjectPtr build(const std::string& id, const XmlNodePtr& element,
                          const std::string& resourcesPath, engine::Folder basePath,
                          const SceneItemPtr& parent) override;
  void destroy() override;

  // The two halves of the glow loop: up to 0.5 (after the first delay), then back to 0.
  void forwardGlowEffect();
  void backwardGlowEffect();
  // The two halves of the fade loop: up to pOriginalAlpha, then back to 0.
  void forwardFadeInOut();
  void backwardFadeInOut();

  engine::GroupPtr pGroup;  // pDisplayGroup as a group
  engine::ImagePtr pMainImage;
  engine::ImagePtr pEffectImage;
  double pOriginalAlpha = 1;
  double pEffectDelay = 0;

  static constexpr double kEffectHalfMs = 1000;

 private:
  void tweenAlpha(const engine::ImagePtr& image, double to, void (ImageItem::*next)());
  engine::TweenHandle pEffectTween = 0;
};

}  // namespace fabula
