// Image item: the picture, its blend mode and the glow and fade loops.
#include "app/core/booksystem/sceneitems/imageitem.h"

#include "app/util/boundednumber.h"
#include "app/util/xmlparser.h"
#include "engine/runtime/runtime.h"

namespace fabula {

// Builds a picture inside a group and, on request, keeps one image's alpha swinging for as long as
// the item lives. The build picks the loop and starts its forward half; each half then runs one
// tween through tweenAlpha, whose completion calls the other half. The loops share a single tween
// handle and delay, so an item runs one loop at a time, and destroy cancels through that handle.
engine::ObjectPtr ImageItem::build(const std::string& id, const XmlNodePtr& element,
                                   const std::string& resourcesPath, engine::Folder basePath,
                                   const SceneItemPtr& parent) {
  pId = id;
  pItemXML = element;
  pParentItem = parent;
  pGroup = engine::Group::create();
  pDisplayGroup = pGroup;
  if (!element) return pGroup;

  const std::string file = element->childValue("file").value_or(element->value().value_or(""));
  const float w = static_cast<float>(boundedAttr(*element, "@width").value_or(0));
  const float h = static_cast<float>(boundedAttr(*element, "@height").value_or(0));

  pMainImage = engine::Image::create(basePath, resourcesPath + file, w, h);
  pMainImage->setBlendMode(engine::blendModeFromName(element->attr("@blend").value_or("normal")));
  pGroup->insert(pMainImage);

  pOriginalAlpha = boundedAttr(*element, "@alpha").value_or(1);
  pEffectDelay = boundedAttr(*element, "@effectdelay").value_or(0);
  const std::string effect = element->attr("@effect").value_or("");
  if (effect == "animatedglow") {
    // The glow is a second copy of the same file and size, added over the picture at alpha 0, so
    // the main image keeps its own alpha while the copy swings between 0 and 0.5.
    pEffectImage = engine::Image::create(basePath, resourcesPath + file, w, h);
    pEffectImage->setBlendMode(engine::BlendMode::Add);
    pEffectImage->setAlpha(0);
    pGroup->insert(pEffectImage);
    forwardGlowEffect();
  } else if (effect == "fadeinout") {
    pMainImage->setAlpha(0);
    forwardFadeInOut();
  }

  pGroup->setAnchorChildren(true);
  return pGroup;
}

// Needs the item to be owned by a shared_ptr already: otherwise the weak pointer is empty and the
// loop ends after one half.
void ImageItem::tweenAlpha(const engine::ImagePtr& image, double to, void (ImageItem::*next)()) {
  if (!image) return;
  engine::TweenOptions o;
  o.time = kEffectHalfMs;
  o.delay = pEffectDelay;
  // The loop ends with the item: a gone item's tween calls nothing.
  std::weak_ptr<SceneItem> self = weak_from_this();
  o.onComplete = [self, next] {
    if (auto s = std::static_pointer_cast<ImageItem>(self.lock())) (s.get()->*next)();
  };
  engine::TweenProps p;
  p.alpha = to;
  pEffectTween = engine::runtime().tweens().to(image, p, o);
  // Cleared once the options have taken it: with an @effectdelay of 500 the first rise waits 500,
  // and the fall and later rises wait 0.
  pEffectDelay = 0;  // only the first cycle waits
}

void ImageItem::forwardGlowEffect() {
  tweenAlpha(pEffectImage, 0.5, &ImageItem::backwardGlowEffect);
}
void ImageItem::backwardGlowEffect() { tweenAlpha(pEffectImage, 0, &ImageItem::forwardGlowEffect); }
void ImageItem::forwardFadeInOut() {
  tweenAlpha(pMainImage, pOriginalAlpha, &ImageItem::backwardFadeInOut);
}
void ImageItem::backwardFadeInOut() { tweenAlpha(pMainImage, 0, &ImageItem::forwardFadeInOut); }

// Cancels the tween before dropping the images it works on. Handles and pointers are cleared, so a
// second call does nothing.
void ImageItem::destroy() {
  if (pEffectTween) engine::runtime().tweens().cancel(pEffectTween);
  pEffectTween = 0;
  if (pMainImage) pMainImage->removeSelf();
  if (pEffectImage) pEffectImage->removeSelf();
  if (pGroup) pGroup->removeSelf();
  pMainImage.reset();
  pEffectImage.reset();
  pGroup.reset();
  pDisplayGroup.reset();
}

}  // namespace fabula
