// Animation item: sheets, sequences, the sprite and its glow copy, and the play actions.
#include "app/core/booksystem/sceneitems/animationitem.h"

#include <cmath>

#include "app/util/boundednumber.h"
#include "app/util/tablehelper.h"
#include "app/util/xmlparser.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/runtime.h"

namespace fabula {
namespace {

// Builds an animated figure from its description and plays its named sequences. build loads the
// sheets, then the sequences that refer to them, then the main sprite and, if asked for, a second
// sprite that fades in and out as a glow. Play requests end in startAnimation, directly or through
// a timer; it also stores the follow-up that spriteEvent starts when a sequence ends. Timers, the
// glow tween and the sprite listener hold the item weakly, so they do not keep it alive and do
// nothing once it is gone.
constexpr const char* kTag = "[Animation Item] - ";

// Frames are counted from 1; a million frames or loops is beyond any sheet or figure.
constexpr engine::NumberRange kFrameRange{1, 1e6};
constexpr engine::NumberRange kLoopRange{0, 1e6};
// At or below zero a pass never ends (a line of its own below); above 1000 it is no animation.
constexpr engine::NumberRange kFramesSecondRange{-1e9, 1000};

// The action's n-th parameter (from 1), when it is given and not empty.
std::optional<std::string> param(const std::vector<std::string>& params, size_t n) {
  // n is unsigned, so 0 has to be refused before n - 1 wraps round. An empty entry counts as
  // absent, which lets an action skip one in the middle: "walk", "", "idle" gives a sequence and a
  // follow-up but no delay.
  if (n == 0 || n > params.size() || params[n - 1].empty()) return std::nullopt;
  return params[n - 1];
}

std::optional<double> numberParam(const std::vector<std::string>& params, size_t n) {
  auto text = param(params, n);
  return text ? toNumber(*text) : std::nullopt;
}

}  // namespace

// Returns the group even when nothing can be drawn. It is then empty and pMainSprite stays null,
// which startAnimation and stopAnimation check for.
engine::ObjectPtr AnimationItem::build(const std::string& id, const XmlNodePtr& element,
                                       const std::string& resourcesPath, engine::Folder basePath,
                                       const SceneItemPtr& parent) {
  pParentItem = parent;
  pId = id;
  pBasePath = basePath;
  pItemXML = element;
  pGroup =
      engine::Group::create();  // no anchor of its own: the sprite stays centred on the position
  pDisplayGroup = pGroup;
  if (!element) return pGroup;

  // Has to be settled before the sequences are made, because createSequence divides by it to get
  // their duration.
  pFramesSecond = kDefaultFramesSecond;
  if (auto fps = boundedAttr(*element, "@framessecond", kFramesSecondRange)) {
    // No frames per second (or fewer) would make every pass last for ever.
    if (*fps > 0)
      pFramesSecond = *fps;
    else
      engine::log(std::string(kTag) + "Warning: framessecond must be above 0 in " + id +
                  "; using 15");
  }

  // Sheets come first: createSequence looks them up by id and would find none otherwise.
  if (const XmlNode* sheets = element->first("spritesheets"))
    for (const auto& sheet : sheets->child("spritesheet")) createImageSheet(*sheet, resourcesPath);

  std::vector<engine::SpriteSequence> sequences;
  if (const XmlNode* list = element->first("sequences"))
    for (const auto& sequence : list->child("sequence"))
      sequences.push_back(createSequence(*sequence));

  // The default sheet is set by createSequence, not by loading a sheet, so a description with good
  // sheets but no sequence that names one also ends here.
  if (!pDefaultImageSheet) {
    engine::log(std::string(kTag) + "Error: no usable sprite sheet for animation " + id);
    return pGroup;
  }

  pMainSprite = engine::Sprite::create(pDefaultImageSheet, sequences);
  pGroup->insert(pMainSprite);
  if (auto blend = element->attr("@blend"))
    pMainSprite->setBlendMode(engine::blendModeFromName(*blend));

  if (element->attr("@effect") == "animatedglow") {
    pEffectSprite = engine::Sprite::create(pDefaultImageSheet, sequences);
    pEffectSprite->setBlendMode(engine::BlendMode::Add);
    pEffectSprite->setAlpha(0);
    // Needs pEffectSprite to be set already, since tweenGlow returns at once without it. The
    // sprite starts at alpha 0, so the first half of the cycle fades it in.
    forwardGlowEffect();
    pGroup->insert(pEffectSprite);
  }

  // The item owns the sprite, so a strong pointer in its listener would make a cycle that keeps
  // both alive. weak_from_this works only when a shared_ptr already owns the item; otherwise the
  // listener would never reach it.
  std::weak_ptr<SceneItem> self = weak_from_this();
  pMainSprite->setListener([self](const engine::SpriteEvent& e) {
    if (auto s = std::static_pointer_cast<AnimationItem>(self.lock())) s->spriteEvent(e);
  });

  // Comes last, so that the glow sprite starts together with the main one and the listener is in
  // place before the first sequence can end.
  if (auto autoplay = element->attr("@autoplay")) startAnimation(*autoplay);
  return pGroup;
}

void AnimationItem::createImageSheet(const XmlNode& spritesheet, const std::string& resourcesPath) {
  const std::string id = spritesheet.attr("@id").value_or("");
  const std::string data = resourcesPath + spritesheet.attr("@sheetdata").value_or("") + ".json";
  const std::string image = resourcesPath + spritesheet.attr("@image").value_or("");
  // Frame data shipped with the app wins over a file of the same name in the documents.
  const engine::Folder dataFolder = fileExists(data, engine::Folder::Resource)
                                        ? engine::Folder::Resource
                                        : engine::Folder::Documents;
  // The two parts may lie in different folders: the picture is looked up in pBasePath, the frame
  // data in the folder chosen above.
  auto sheet = engine::ImageSheet::load(engine::folders().path(dataFolder, data),
                                        engine::folders().path(pBasePath, image));
  if (!sheet) return;  // the sheet loader said why
  // A sheet that failed to load has no entry, so sequences naming it get a warning. With a
  // repeated id the later sheet takes the name, while the list keeps both.
  pImageSheets[id] = sheet;
  pImageSheetList.push_back(sheet);
}

engine::SpriteSequence AnimationItem::createSequence(const XmlNode& node) {
  engine::SpriteSequence s;
  s.name = node.attr("@name").value_or("");
  const std::string sheetId = node.attr("@sheet").value_or("");
  if (auto it = pImageSheets.find(sheetId); it != pImageSheets.end()) {
    s.sheet = it->second;
  } else {
    engine::log(std::string(kTag) + "Warning: sequence " + s.name + " of " + pId +
                " names no loaded sheet: \"" + sheetId + "\"");
  }
  s.start = static_cast<int>(boundedAttr(node, "@start", kFrameRange).value_or(1));
  s.count = static_cast<int>(boundedAttr(node, "@framecount", kFrameRange).value_or(1));
  s.loopCount = static_cast<int>(boundedAttr(node, "@loopcount", kLoopRange).value_or(0));
  s.loopDirection = engine::loopDirectionFromName(node.attr("@loopdirection").value_or("forward"));
  // The length of one pass in ms: 30 frames at 15 a second take 1000 / 15 * 30 = 2000. build keeps
  // pFramesSecond above 0, as the division requires.
  s.time = 1000.0 / pFramesSecond * s.count;
  // The first sequence with a loaded sheet decides; one without leaves this null, and the next
  // sequence gets its turn.
  if (!pDefaultImageSheet) pDefaultImageSheet = s.sheet;
  return s;
}

void AnimationItem::startAnimation(const std::string& name,
                                   const std::optional<std::string>& next) {
  if (!pMainSprite || name.empty()) return;
  pMainSprite->setSequence(name);
  pMainSprite->play();
  if (pEffectSprite) {
    pEffectSprite->setSequence(name);
    pEffectSprite->play();
  }
  // Replaced on each start, so a start without a follow-up clears the earlier one and the chain
  // ends there.
  pNextSequence = next;
}

engine::TimerFn AnimationItem::deferredStart(std::string name, std::optional<std::string> next) {
  std::weak_ptr<SceneItem> self = weak_from_this();
  // The closure owns both strings, because the timer fires after the caller's copies are gone.
  return [self, name = std::move(name), next = std::move(next)](const engine::TimerEvent&) {
    if (auto s = std::static_pointer_cast<AnimationItem>(self.lock()))
      s->startAnimation(name, next);
  };
}

void AnimationItem::playAnimation(const std::vector<std::string>& params) {
  if (!pMainSprite || pMainSprite->isPlaying()) return;  // not queued
  const std::string name = param(params, 1).value_or("");
  const auto next = param(params, 3);
  // A delay that is not a number counts as none, and the sequence starts at once. The playing test
  // above is made when the request arrives and is not repeated when the delay runs out.
  if (auto delay = numberParam(params, 2)) {
    pTimer = engine::runtime().timers().performWithDelay(*delay, deferredStart(name, next));
    return;
  }
  startAnimation(name, next);
}

void AnimationItem::playAnimationRandomLoop(const std::vector<std::string>& params) {
  const auto shortest = numberParam(params, 2);
  const auto longest = numberParam(params, 3);
  if (!longest) {
    engine::log(std::string(kTag) + "Error: playRandomLoop on " + pId +
                " needs its longest delay in ms");
    return;
  }
  double delay = *longest;
  if (shortest && *shortest < *longest) {
    // With 2000 and 5000 the gap is 3000, and 2000 is added to a number drawn for that gap.
    // Without a shortest delay, or with a gap under 1 ms, the longest is used as it stands. The
    // cap is the largest int, since converting a greater double would be undefined.
    const double gap = std::floor(*longest - *shortest);
    if (gap >= 1) delay = engine::random(static_cast<int>(std::min(gap, 2147483647.0))) + *shortest;
  }
  // One loop per figure: a new request replaces the running one rather than adding a second
  // rhythm that nothing could stop.
  if (pRandomTimer) engine::runtime().timers().cancel(pRandomTimer);
  pRandomTimer = engine::runtime().timers().performWithDelay(
      delay, deferredStart(param(params, 1).value_or(""), param(params, 4)), 0);
}

// The follow-up is kept, and the glow goes on fading because its tween is separate from the
// frames.
void AnimationItem::stopAnimation() {
  if (!pMainSprite) return;
  pMainSprite->pause();
  if (pEffectSprite) pEffectSprite->pause();
}

void AnimationItem::spriteEvent(const engine::SpriteEvent& event) {
  if (event.phase != "ended" || !pNextSequence) return;
  // Copied because startAnimation takes the name by reference and clears pNextSequence, which
  // would destroy the string it refers to.
  const std::string next = *pNextSequence;
  startAnimation(next);
}

// Runs one half of the glow and, when it completes, calls the other: 1000 ms up to 0.5, 1000 ms
// back to 0, without end. pGlowTween is renewed for each half, so destroy cancels the one that is
// running.
void AnimationItem::tweenGlow(double to, void (AnimationItem::*next)()) {
  if (!pEffectSprite) return;
  engine::TweenOptions o;
  o.time = kGlowHalfMs;
  // The cycle ends with the item: the tween of a removed sprite calls nothing.
  std::weak_ptr<SceneItem> self = weak_from_this();
  o.onComplete = [self, next] {
    if (auto s = std::static_pointer_cast<AnimationItem>(self.lock())) (s.get()->*next)();
  };
  engine::TweenProps p;
  p.alpha = to;
  pGlowTween = engine::runtime().tweens().to(pEffectSprite, p, o);
}

void AnimationItem::forwardGlowEffect() {
  tweenGlow(kGlowAlpha, &AnimationItem::backwardGlowEffect);
}
void AnimationItem::backwardGlowEffect() { tweenGlow(0, &AnimationItem::forwardGlowEffect); }

// Stops the timers and the tween before removing the sprites they act on. Zeroed handles and reset
// pointers leave a second call nothing to do.
void AnimationItem::destroy() {
  auto& timers = engine::runtime().timers();
  if (pTimer) timers.cancel(pTimer);
  if (pRandomTimer) timers.cancel(pRandomTimer);
  pTimer = pRandomTimer = 0;
  if (pGlowTween) engine::runtime().tweens().cancel(pGlowTween);
  pGlowTween = 0;
  if (pMainSprite) pMainSprite->removeSelf();
  if (pEffectSprite) pEffectSprite->removeSelf();
  if (pGroup) pGroup->removeSelf();
  pMainSprite.reset();
  pEffectSprite.reset();
  pGroup.reset();
  pDisplayGroup.reset();
  pImageSheets.clear();
  pImageSheetList.clear();
  pDefaultImageSheet.reset();
  pNextSequence.reset();
}

}  // namespace fabula
