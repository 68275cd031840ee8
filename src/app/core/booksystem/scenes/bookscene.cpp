// The tale scene view: building, showing, swipes and page movements, the button bar, leaving.
#include "app/core/booksystem/scenes/bookscene.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/codeanimationmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/pagesmanager.h"
#include "app/core/booksystem/sceneitems/scrolltextitem.h"
#include "app/core/booksystem/scenelayer.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/core/booksystem/triggersmanager.h"
#include "app/globals.h"
#include "app/scenes/scenenames.h"
#include "app/scenes/screenbase.h"
#include "app/scenes/screenedge.h"
#include "app/scenes/starsgenerator.h"
#include "app/util/appsound.h"
#include "app/util/boundednumber.h"
#include "app/util/localize.h"
#include "app/util/xmlparser.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/runtime/runtime.h"

namespace fabula {
namespace {

constexpr const char* kTag = "[Book Scene] - ";
constexpr const char* kBackgroundFile = "resource/talescreen.xml";
constexpr const char* kBackgroundPath = "resource/puzzle/";
constexpr const char* kButtonsFile = "resource/talescreenui/talescreenui.xml";
constexpr const char* kButtonsPath = "resource/talescreenui/";
constexpr double kStarsBand[4] = {0, 100, 960, 350};

engine::SceneOptions fade(double ms, bool modal = false) {
  engine::SceneOptions o;
  o.effect = "fade";
  o.time = ms;
  o.isModal = modal;
  return o;
}

// The pictures a layer's items show (images, sprite sheets, buttons, inside groups too), as
// full paths, so they can be decoded side by side before the items are built.
void collectPictures(const XmlNode& parent, const std::string& prefix, engine::Folder folder,
                     std::vector<std::string>& out) {
  auto add = [&](const std::optional<std::string>& name) {
    // Missing and empty names are skipped; an empty one would put the bare folder path on the
    // list.
    if (name && !name->empty()) out.push_back(engine::folders().path(folder, prefix + *name));
  };
  for (const auto& item : parent.child("item")) {
    const std::string type = item->attr("@type").value_or("");
    if (type == "image") add(item->childValue("file"));
    if (type == "button") {
      add(item->childValue("btnimage"));
      add(item->childValue("btnimageover"));
    }
    // Sprite sheets are looked for in items of every type, so a kind that uses them needs no entry
    // here.
    if (const XmlNode* sheets = item->first("spritesheets"))
      for (const auto& sheet : sheets->child("spritesheet")) add(sheet->attr("@image"));
    if (type == "group") collectPictures(*item, prefix, folder, out);
  }
}

}  // namespace

std::optional<double> swipeVelocity(const std::deque<double>& history) {
  const double sum = std::accumulate(history.begin(), history.end(), 0.0);
  // The mean step per frame over the samples. An empty history counts as speed 0, which avoids
  // dividing by zero and ends as no swipe.
  const double speed = history.empty() ? 0 : sum / static_cast<double>(history.size());
  // Written as a negated "greater than" so that a speed that is not a number is refused as well.
  if (!(std::fabs(speed) > BookScene::kSwipeThreshold)) return std::nullopt;
  double v = speed * BookScene::kSwipeFactor;
  // A scaled speed that is too small is raised to kMinPageSpeed, and copysign keeps its direction.
  if (std::fabs(v) < BookScene::kMinPageSpeed) v = std::copysign(BookScene::kMinPageSpeed, v);
  // A finger moving left (negative speed) turns forwards.
  return -v;
}

TiltOffsets tiltOffsets(double padding, double xGravity, double yGravity) {
  // With padding 100 the horizontal reach is 50 and the vertical 35. A yGravity of 0.25 gives x =
  // 25, and 1 would give 100 but is held at 50. The axes are crossed: yGravity drives x and
  // xGravity drives y. Padding must not be negative, since clamp needs its lower bound not above
  // the upper one.
  const double r = padding / 2, ry = r * 0.7;
  return {std::clamp(2 * yGravity * r, -r, r), std::clamp(2 * xGravity * ry, -ry, ry)};
}

BookScene::BookScene() = default;
BookScene::~BookScene() { tearDown(); }

void BookScene::create(const engine::SceneParams& params) {
  // Comes before any layer is built, because text items fetch their translations and the narration
  // language while they are being built.
  if (_ && gConfig) _->setLanguage(gConfig->getTextLanguage());
  if (gCodeAnimationsManager) gCodeAnimationsManager->init();

  pDisplayGroup = engine::Group::create();
  pDisplayGroup->name = kViewId;
  view->insert(pDisplayGroup);
  // The view itself wrapped as an item, so that the scene's own @actions can be hung on it like on
  // any other. It must exist before buildScene, which uses it.
  pSelfItem = std::make_shared<PlainItem>("bookscene", kViewId, pDisplayGroup);
  pTriggersManager = std::make_unique<TriggersManager>(this);
  pTriggersManager->addItem(pSelfItem);
  pPagesManager = std::make_unique<PagesManager>();

  const auto scene = params.get<XmlNodePtr>("sceneXML").value_or(nullptr);
  if (!scene) {
    engine::log(std::string(kTag) + "Error: no tale scene to show");
  } else {
    // The sequences are added after buildScene, when the scene's items are already registered with
    // the triggers manager.
    buildScene(*scene);
    if (const XmlNode* sequences = scene->first("sequences"))
      pTriggersManager->addSequences(*sequences);
  }
  pScroll = pAcceleration = 0;
  pXOffset = pYOffset = 0;
}

// Puts the layer above what is already there. pLayers thus follows the drawing order, on which
// attachButtons, stop and tearDown depend. A missing file or layer is logged and returns null, and
// the scene is built without it.
std::shared_ptr<SceneLayer> BookScene::buildLayer(const std::string& file,
                                                  const std::string& resourcesPath) {
  auto document = XMLParser::newParser().loadFile(file, engine::Folder::Resource);
  const XmlNode* scene = document ? document->first("scene") : nullptr;
  const XmlNode* layer = scene ? scene->first("layer") : nullptr;
  if (!layer) {
    engine::log(std::string(kTag) + "Error: Scene XML file doesn't exist or has no layer: " + file);
    return nullptr;
  }
  auto built = std::make_shared<SceneLayer>();
  pDisplayGroup->insert(built->build(*layer, pSceneId, pTriggersManager.get(), resourcesPath,
                                     engine::Folder::Resource));
  pLayers.push_back(built);
  return built;
}

void BookScene::buildScene(const XmlNode& scene) {
  pSceneId = scene.attr("@id").value_or("");
  if (auto actions = scene.attr("@actions")) pTriggersManager->addActions(pSelfItem, *actions);

  if (const XmlNode* pages = scene.first("pages")) {
    pPagesManager->build(*pages, pTriggersManager.get(), pDisplayGroup);
  } else {
    engine::log(std::string(kTag) + "Error: tale scene " + pSceneId + " has no pages");
  }

  const std::string talePath = gBookManager ? gBookManager->pResourcesPath : std::string();
  const engine::Folder taleFolder =
      gBookManager ? gBookManager->pBasePath : engine::Folder::Resource;
  const std::string voice = gConfig ? gConfig->getVoiceLanguage() : std::string();
  // The voice language becomes a folder of the path: with talePath "tale/", voice "en" and file
  // "a.mp3" the sound is read from "tale/sound/en/a.mp3". Playing later needs only the id.
  if (const XmlNode* preloading = scene.first("preloading"); preloading && gSoundManager) {
    for (const auto& sound : preloading->child("sound"))
      gSoundManager->preload(sound->attr("@id").value_or(""),
                             talePath + "sound/" + voice + "/" + sound->value().value_or(""),
                             taleFolder);
  }

  // Every picture of the scene decoded on a few threads together; the layers built next find
  // them ready. Held until the layers have taken them.
  std::vector<std::string> pictures;
  if (const XmlNode* layers = scene.first("layers"))
    for (const auto& element : layers->child("layer"))
      collectPictures(*element, talePath, taleFolder, pictures);
  const auto decoded = engine::textures().preload(pictures);

  if (auto background = buildLayer(kBackgroundFile, kBackgroundPath)) {
    pStars = std::make_unique<StarsGenerator>(kStarsBand[0], kStarsBand[1], kStarsBand[2],
                                              kStarsBand[3]);
    // The stars join the background's own group, so they move with that layer and lie under the
    // layers added after it.
    background->getDisplayGroup()->insert(pStars->pDisplayGroup);
    pStars->start();
  }

  const bool textOn = !gConfig || gConfig->getTextOn();
  if (const XmlNode* layers = scene.first("layers")) {
    for (const auto& element : layers->child("layer")) {
      auto layer = std::make_shared<SceneLayer>();
      auto group = layer->build(*element, pSceneId, pTriggersManager.get(), talePath, taleFolder);
      pDisplayGroup->insert(group);
      // With text switched off the layer is only hidden. It is still built and listed, so its
      // items can be found and the order of pLayers stays the same.
      if (element->attrNumber("@istext").value_or(0) == 1) group->setVisible(textOn);
      pLayers.push_back(layer);
    }
  } else {
    engine::log(std::string(kTag) + "Error: tale scene " + pSceneId + " has no layers");
  }

  // The button bar has to come last: it lies above the tale's layers, and attachButtons takes it
  // from the back of pLayers.
  buildLayer(kButtonsFile, kButtonsPath);
  attachButtons();

  pEnabled = scene.attrNumber("@accelerometer").value_or(0) != 0;
  pPadding = boundedAttr(scene, "@padding").value_or(0);
  // Half the padding hangs over the left and top edges: padding 100 puts the group at -50, -50.
  // That matches the reach of tiltOffsets, which goes up to half the padding horizontally.
  pDisplayGroup->setPosition(static_cast<float>(-pPadding / 2), static_cast<float>(-pPadding / 2));
}

void BookScene::attachButtons() {
  if (pLayers.empty()) return;
  const auto& bar = pLayers.back();
  const engine::Lifetime alive = pLifetime.lifetime();
  // A button that is missing is logged and left out, so the others still work; pButtons holds just
  // the ones that were found.
  auto attach = [&](const char* id, std::function<void()> action) {
    auto found = bar->getItemById(id);
    if (!found || !found->item->pDisplayGroup) {
      engine::log(std::string(kTag) + "Error: the button bar has no " + id);
      return;
    }
    const auto& object = found->item->pDisplayGroup;
    object->addEventListener("tap",
                             [alive, action = std::move(action)](const engine::ObjectEvent&) {
                               // Some of the actions hold a plain pointer to this view, so nothing
                               // may run once the view is gone. The tap still counts as handled.
                               if (!alive.alive()) return true;
                               playTapSound();
                               action();
                               return true;
                             });
    pButtons.push_back(object);
  };
  attach("previousbutton", [] {
    if (gBookManager) gBookManager->gotoPreviousScene();
  });
  attach("nextbutton", [] {
    if (gBookManager) gBookManager->gotoNextScene();
  });
  attach("homebutton", [this] { goHome(); });
  attach("browsebutton",
         [] { engine::runtime().scenes().showOverlay(scenename::kBrowser, fade(kButtonFadeMs)); });
  attach("puzzlebutton", [this] { makePuzzle(); });
  // The first scene has nothing before it, so its back button is hidden. Without a book manager
  // the button stays visible.
  if (auto previous = bar->getItemById("previousbutton"); previous && previous->item->pDisplayGroup)
    previous->item->pDisplayGroup->setVisible(!gBookManager || gBookManager->pCurrentScene != 1);
  // Where the canvas is cropped (the top on a 3:4 tablet, the sides on a phone) the bar's
  // buttons keep a margin from the screen's edge, as the board's do.
  keepInsideScreen(pButtons, kButtonMargin);
}

void BookScene::goHome() {
  engine::runtime().scenes().gotoScene(scenename::kChoosePuzzle, fade(kButtonFadeMs));
}

void BookScene::show(engine::Phase phase, const engine::SceneParams&) {
  if (phase == engine::Phase::Will) {
    // The scene before this one is removed before this view starts anything of its own, which
    // happens in the later phase.
    engine::runtime().scenes().removePreviousScene();
    return;
  }
  // Asked to move on while this view was still fading in (a quick tap on "next"): it is
  // about to go, so it starts nothing.
  if (engine::runtime().scenes().hasPending()) return;
  // The swipe and the frame step are set up before any event goes out, because an event handler
  // may turn the page or leave at once, and leaveScene can then take them down again.
  attachSwipe();
  startStep();
  pTriggersManager->enableTriggers();
  pDisplayGroup->dispatchEvent("enterScene");
  pPagesManager->dispatchEnterEvent(pPagesManager->pCurrentPage);
  // The copy holds the layers by shared pointer, so the loop stays valid even if tearDown clears
  // pLayers; a layer already destroyed has no display group and sends its items nothing they could
  // receive.
  const auto layers = pLayers;  // a handler may leave the scene
  for (const auto& layer : layers) layer->dispatchOnLoadEvent();

  // The back key leaves the tale for the home screen, as the home button does.
  const engine::Lifetime alive = pLifetime.lifetime();
  // The handle guards against a second listener when the view is shown again; two would react to
  // one key press twice.
  if (!pKeyHandle)
    pKeyHandle = engine::runtime().events().addEventListener(
        "key",
        [this, alive](const engine::Event& e) {
          if (!alive.alive() || e.get("keyName") != "back") return false;
          auto& scenes = engine::runtime().scenes();
          // The key is left to others unless this view is the current scene, no overlay stands
          // above it and no transition is running. This also keeps a second press during the fade
          // from starting goHome again.
          if (scenes.getSceneName("current") != sceneName() ||
              !scenes.getSceneName("overlay").empty() || scenes.isTransitioning())
            return false;
          playTapSound();
          goHome();
          return true;
        },
        pLifetime.lifetime());
}

void BookScene::attachSwipe() {
  // Attaching twice would handle every touch twice, so a present handle ends the call. That lets
  // show, endPageMovement and changePage call this without asking first.
  if (pTouchHandle || !pDisplayGroup) return;
  pTouchHandle = pDisplayGroup->addEventListener("touch", [this](const engine::ObjectEvent& e) {
    return e.touch ? onTouchScene(*e.touch) : false;
  });
}

void BookScene::detachSwipe() {
  if (pTouchHandle && pDisplayGroup) pDisplayGroup->removeEventListener(pTouchHandle);
  pTouchHandle = 0;
  // A page can be turned by a trigger while a finger is down. The focus and pFocused must then go
  // as well: onFrame samples the finger while pFocused is set and would never advance the
  // movement.
  if (pFocused) engine::input().setFocus(static_cast<engine::DisplayObject*>(nullptr));
  pFocused = false;
}

void BookScene::startStep() {
  if (pFrameHandle) return;
  const engine::Lifetime alive = pLifetime.lifetime();
  pFrameHandle = engine::runtime().frameListeners().add(
      [this, alive](const engine::FrameEvent&) {
        if (alive.alive()) onFrame();
      },
      pLifetime.lifetime());
}

void BookScene::stopStep() {
  if (pFrameHandle) engine::runtime().frameListeners().remove(pFrameHandle);
  pFrameHandle = 0;
}

bool BookScene::onTouchScene(const engine::TouchEvent& e) {
  switch (e.phase) {
    case engine::TouchPhase::Began:
      engine::input().setFocus(pDisplayGroup, e.id);
      pFocused = true;
      pCurrentSpeed = 0;
      pSpeedHistory.clear();
      // Both positions start at the finger, so the first sample is the distance moved since the
      // touch and not a jump from the previous one.
      pOldFingerPosition = pFingerPosition = e.x;
      break;
    case engine::TouchPhase::Moved:
      // Only the place is stored; onFrame takes the samples. The speed is thus a distance per
      // frame, however many move events arrive in between.
      if (pFocused) pFingerPosition = e.x;
      break;
    case engine::TouchPhase::Ended:
    case engine::TouchPhase::Cancelled: {
      // An end without a matching start, for instance after detachSwipe took the focus, must not
      // turn a page.
      if (!pFocused) break;
      engine::input().setFocus(static_cast<engine::DisplayObject*>(nullptr), e.id);
      pFocused = false;
      pSpeedSum = std::accumulate(pSpeedHistory.begin(), pSpeedHistory.end(), 0.0);
      pCurrentSpeed =
          pSpeedHistory.empty() ? 0 : pSpeedSum / static_cast<double>(pSpeedHistory.size());
      // The focus is already released here, so the movement that changePage starts is not held up
      // by pFocused. Below the threshold nothing happens and the page stays.
      if (auto v = swipeVelocity(pSpeedHistory)) changePage(*v, true);
      break;
    }
  }
  return true;
}

void BookScene::onFrame() {
  if (pFocused) {
    pSpeedHistory.push_back(pFingerPosition - pOldFingerPosition);
    // Only the latest samples count, so the start of a long drag is forgotten, and a finger that
    // rests before lifting fills the list with zeros and makes no swipe.
    if (pSpeedHistory.size() > static_cast<size_t>(kSpeedHistory)) pSpeedHistory.pop_front();
    pOldFingerPosition = pFingerPosition;
    return;
  }
  // Zero acceleration stands for "no movement running"; changePage sets it and endPageMovement
  // clears it.
  if (pAcceleration == 0) return;
  const double t = (engine::runtime().clock().nowMs() - pInitialTime) / 1000.0;
  // Uniformly slowed motion from pX0 with starting speed pU, t in seconds. It is computed from the
  // start time, so dropped frames change the smoothness but not the path.
  const double x = pX0 + pU * t + 0.5 * pAcceleration * t * t;
  // The curve comes to rest at the target and then runs back. Going forwards the acceleration is
  // negative, so the first x below the place already reached marks the turning point; backwards
  // the signs are reversed.
  const bool ended = pAcceleration < 0 ? x < pScroll : x > pScroll;
  if (ended) {
    endPageMovement();
    return;
  }
  // The layers follow the movement, each by its depth; it ends as the movement turns back.
  moveScene(x - pScroll);
}

void BookScene::endPageMovement() {
  pAcceleration = 0;
  // Frames seldom hit the turning point exactly, so the remaining difference is made up here and
  // the scene stands precisely on the new page's left bound.
  moveScene(pX1 - pScroll);
  attachSwipe();
  // Undoes the disabling at the start of changePage; without it the page would ignore touches
  // after the first turn.
  pTriggersManager->enableTouchTriggers();
}

void BookScene::changePage(double velocity, bool allowLeaveScene) {
  if (!pTriggersManager || !pPagesManager) return;
  pTriggersManager->disableTouchTriggers();
  // Fetched before nextPage or previousPage changes the current page, as the old one is still
  // needed for the start position and the leave event.
  const PagePtr oldPage = pPagesManager->pCurrentPage;
  pX0 = oldPage ? oldPage->leftbound : 0;
  pU = velocity;
  const double d = velocity > 0 ? pPagesManager->nextPage() : pPagesManager->previousPage();
  // A distance of zero means there is no further page in that direction, so the turn becomes a
  // change of scene if the caller allows it.
  if (d == 0) {
    pAcceleration = 0;
    pCurrentSpeed = 0;
    bool stays = true;
    if (allowLeaveScene && gBookManager) {
      if (velocity > 0) stays = gBookManager->gotoNextScene();
      if (velocity < 0) stays = gBookManager->gotoPreviousScene();
    }
    if (stays) {
      // Nothing was opened (the first scene), or the finish popup stands above this view:
      // the view must answer again once the reader is back. The swipe is attached anew: a
      // touch trigger on the view itself took every listener of the root group with it.
      pTriggersManager->enableTouchTriggers();
      detachSwipe();
      attachSwipe();
      return;
    }
    leaveScene();
    return;
  }
  pPagesManager->dispatchLeaveEvent(oldPage);
  pPagesManager->dispatchEnterEvent(pPagesManager->pCurrentPage);
  // Chosen so that the speed reaches zero exactly after the distance d. With pU 1400 and d 960 it
  // is -1960000 / 1920, about -1021, and the movement ends after 2 * 960 / 1400, about 1.37
  // seconds.
  pAcceleration = -(pU * pU) / (2 * d);
  pInitialTime = engine::runtime().clock().nowMs();
  pX1 = pPagesManager->pCurrentPage->leftbound;
  // No swipe can start while the page moves; endPageMovement attaches the listener again. The
  // frame step keeps running, since it carries the movement.
  detachSwipe();
}

// Stops the view from reacting but leaves its layers in place, so there is still a picture while
// the next scene fades in. The rest is cleared by tearDown.
void BookScene::leaveScene() {
  detachSwipe();
  stopStep();
  if (pTriggersManager) pTriggersManager->disableTriggers();
}

void BookScene::moveScene(double distance) {
  if (distance == 0) return;
  // pScroll holds the total and the layers get just the change, which each adds to its own sum
  // scaled by its depth.
  pScroll += distance;
  for (const auto& layer : pLayers) layer->move(distance, 0, pXOffset, pYOffset);
}

void BookScene::onAccelerometer(double xGravity, double yGravity) {
  const TiltOffsets t = tiltOffsets(pPadding, xGravity, yGravity);
  pXOffset = t.x;
  pYOffset = t.y;
}

void BookScene::makePuzzle() {
  auto opts = fade(kPuzzleFadeMs, true);
  // The puzzle has the number of the current scene; without a book manager 0 is passed.
  opts.params.set("puzzleId", std::to_string(gBookManager ? gBookManager->pCurrentScene : 0));
  engine::runtime().scenes().showOverlay(scenename::kChooseLevelPopup, std::move(opts));
}

void BookScene::stop() {
  // The text may sit in any of the scene's own layers (the shipped tale draws it last, on
  // top of the pictures), so every one of them is searched, not only the first.
  if (pLayers.size() < 3) return;
  // Skips the background at the front and the button bar at the back: with four layers, 1 and 2
  // are searched. The search ends at the first item named "text1", even if it is of another kind
  // and so not stopped.
  for (size_t i = 1; i + 1 < pLayers.size(); ++i) {
    auto found = pLayers[i]->getItemById("text1");
    if (!found) continue;
    if (auto text = std::dynamic_pointer_cast<ScrollTextItem>(found->item)) text->stop();
    return;
  }
}

void BookScene::hide(engine::Phase phase) {
  if (phase == engine::Phase::Will) {
    // Input and movement end as the fade-out begins, so a late tap or swipe cannot start a second
    // change of scene. The layers stay until the phase after it.
    detachSwipe();
    stopStep();
    for (const auto& button : pButtons) button->removeAllListeners();
    pButtons.clear();
    return;
  }
  tearDown();
}

void BookScene::tearDown() {
  // hide, destroy and the destructor all lead here. The group is the last thing released, so its
  // absence shows that the work is done and makes further calls harmless.
  if (!pDisplayGroup) return;
  if (gCodeAnimationsManager) gCodeAnimationsManager->destroy();
  // Goes before the layers, because the stars sit in the background layer's group.
  if (pStars) pStars->destroy();
  pStars.reset();
  detachSwipe();
  stopStep();
  if (pKeyHandle) engine::runtime().events().removeEventListener(pKeyHandle);
  pKeyHandle = 0;
  // The triggers are switched off before the layers go, so none acts on items being destroyed, and
  // the manager itself is removed only after them. The layers hold a plain pointer to it, which
  // therefore stays valid throughout their teardown.
  if (pTriggersManager) pTriggersManager->disableTriggers();
  // From the top layer down, the reverse of the order they were built in.
  for (auto it = pLayers.rbegin(); it != pLayers.rend(); ++it) (*it)->destroy();
  pLayers.clear();
  if (pTriggersManager) pTriggersManager->destroy();
  pTriggersManager.reset();
  if (pPagesManager) pPagesManager->destroy();
  pPagesManager.reset();
  pSpeedHistory.clear();
  pAcceleration = pScroll = pCurrentSpeed = 0;
  pXOffset = pYOffset = 0;
  if (gSoundManager) gSoundManager->destroy();
  pSelfItem.reset();
  pDisplayGroup->removeSelf();
  pDisplayGroup.reset();
}

void BookScene::destroy() { tearDown(); }

}  // namespace fabula
