// The scene browser overlay: backdrop, strip of thumbnails, touches, taps and the frame step.
#include "app/core/booksystem/scenes/browser.h"

#include <algorithm>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/globals.h"
#include "engine/core/log.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"

namespace fabula {

// The order matters: the strip goes into the view after the backdrop, and makeStrip() must run
// before move(), which needs the motion and the current number it sets. Clearing pClosing lets a
// browser that is created again be closed again.
void Browser::create(const engine::SceneParams&) {
  pClosing = false;
  makeBackdrop();
  makeStrip();
  // The motion works on the canvas; the strip sits where the canvas sits on this screen.
  const engine::Point origin = engine::displayConfig().canvasToContent(0, 0);
  pOffsetX = origin.x;
  pStrip->setY(origin.y);
  // A fresh motion starts at x = 0, so this brings the current thumbnail to the centre. With five
  // thumbnails and number 3, x becomes -480; that thumbnail stands at 960 in the strip, and 960 -
  // 480 = 480 is kCentreX. The motion's limits still apply, so a number near the end may stop
  // short.
  move((pCurrentNumber - 1) * StripMotion::kThumbnailSpacing);
  view->insert(pStrip);
}

void Browser::makeBackdrop() {
  const engine::DisplayConfig& dc = engine::displayConfig();
  // Wide enough for the whole visible area, also in a window wider than the canvas.
  pBackdrop = engine::Rectangle::create(std::max(kBackdropWidth, dc.actualContentWidth),
                                        dc.actualContentHeight);
  pBackdrop->name = "browserbackdrop";
  pBackdrop->setFillColor({0, 0, 0, 1});
  pBackdrop->setAlpha(kBackdropAlpha);
  pBackdrop->setPosition(dc.screenOriginX + dc.actualContentWidth / 2,
                         dc.screenOriginY + dc.actualContentHeight / 2);
  // Returning true consumes the touch, so it goes no further than the backdrop.
  pBackdrop->setTouchHandler([](const engine::TouchEvent&) { return true; });
  pBackdrop->setTapHandler([this](const engine::TouchEvent&) {
    close();
    return true;
  });
  view->insert(pBackdrop);
}

void Browser::makeStrip() {
  pStrip = engine::Group::create();
  pStrip->name = "browserstrip";
  pThumbnails.clear();
  pCurrentNumber = 1;
  if (!gBookManager) {
    engine::log("[Browser] - Error: no tale loaded");
    pMotion = StripMotion(0);
    return;
  }
  const BookManager& book = *gBookManager;
  const float y = engine::displayConfig().design.canvasHeight / 2 - kThumbnailRise;
  bool currentFound = false;
  int position = 0;  // among all tale scenes: it names the thumbnail file
  for (const SceneEntry& entry : book.pScenes) {
    // Counted before the filter, so skipped scenes still use up a number. If only the second of
    // three scenes is unlisted, the third loads page3.png but takes slot 2, at x = 720.
    ++position;
    if (!entry.XML || entry.XML->attrNumber("@browse") != 1) continue;
    const std::string file =
        book.pResourcesPath + "thumbnails/page" + std::to_string(position) + ".png";
    // A missing picture leaves an empty slot of the same size, so the others keep their places.
    auto image = engine::Image::create(book.pBasePath, file, kThumbnailWidth, kThumbnailHeight);
    const int listed = static_cast<int>(pThumbnails.size()) + 1;
    image->name = "thumbnail " + entry.id;
    image->setPosition(static_cast<float>(StripMotion::thumbnailX(listed)), y);
    pStrip->insert(image);
    pThumbnails.push_back({entry.id, image});
    // The first match wins if an id occurs twice. When the current scene isn't listed, the number
    // stays 1 and the strip opens at its start.
    if (!currentFound && book.pSceneId && entry.id == *book.pSceneId) {
      pCurrentNumber = listed;
      currentFound = true;
    }
  }
  // Built last because the thumbnail count determines the left limit.
  pMotion = StripMotion(static_cast<int>(pThumbnails.size()));
}

void Browser::show(engine::Phase phase, const engine::SceneParams&) {
  if (phase == engine::Phase::Will) {
    engine::runtime().scenes().removePreviousScene();
    return;
  }
  // A repeated call must not register a second frame listener, which would advance the motion
  // twice per frame.
  if (pFrameListener || !pStrip) return;
  pFrameListener =
      engine::runtime().frameListeners().add([this](const engine::FrameEvent&) { step(); }, pStrip);
  pStrip->setTouchHandler([this](const engine::TouchEvent& e) { return onTouchScene(e); });
  for (const Thumbnail& t : pThumbnails) {
    // The id is captured by value, so the handler doesn't depend on the entry in pThumbnails.
    t.displayObject->setTapHandler([this, id = t.id](const engine::TouchEvent&) {
      onItemTap(id);
      return false;  // the backdrop below closes the browser
    });
  }
}

void Browser::destroy() {
  // Focus is released only if the strip still holds it, so another object's focus on the same
  // touch is left alone. This has to happen before pStrip is reset.
  if (pTouchId && pStrip && engine::input().focus(*pTouchId) == pStrip.get())
    engine::input().setFocus(nullptr, *pTouchId);
  pTouchId.reset();
  for (auto it = pThumbnails.rbegin(); it != pThumbnails.rend(); ++it)
    if (it->displayObject) it->displayObject->removeSelf();
  pThumbnails.clear();
  if (pStrip) pStrip->removeSelf();
  pStrip.reset();
  if (pFrameListener) engine::runtime().frameListeners().remove(pFrameListener);
  pFrameListener = 0;
  if (pBackdrop) pBackdrop->removeSelf();
  pBackdrop.reset();
}

bool Browser::onTouchScene(const engine::TouchEvent& event) {
  auto& input = engine::input();
  switch (event.phase) {
    case engine::TouchPhase::Began:
      input.setFocus(pStrip, event.id);
      // The latest finger to land takes over the drag; moves and releases of other fingers are
      // then ignored.
      pTouchId = event.id;
      pMotion.began(event.x);
      break;
    case engine::TouchPhase::Moved:
      // This only stores the finger's position. The next step() moves the strip, which keeps the
      // speed history at one entry per frame.
      if (pMotion.focused && pTouchId == event.id) pMotion.moved(event.x);
      break;
    case engine::TouchPhase::Ended:
    case engine::TouchPhase::Cancelled:
      if (pMotion.focused && pTouchId == event.id) {
        input.setFocus(nullptr, event.id);
        pTouchId.reset();
        // The average of the recorded frame movements becomes the glide speed.
        pMotion.released();
      }
      break;
  }
  return false;
}

void Browser::onItemTap(const std::string& id) {
  if (!gBookManager) return;
  if (gBookManager->pSceneId && *gBookManager->pSceneId == id) return;
  gBookManager->gotoScene(id);
}

void Browser::move(double d) {
  pMotion.move(d);
  layout();
}

void Browser::step() {
  if (pMotion.step()) layout();
}

// Size and fade follow from the distance to the centre: a neighbour 240 units away gets scale
// 0.856 and alpha 0.64.
void Browser::layout() {
  if (!pStrip) return;
  pStrip->setX(pOffsetX + static_cast<float>(pMotion.x));
  for (std::size_t i = 0; i < pThumbnails.size(); ++i) {
    const double distance = pMotion.distanceFromCentre(static_cast<int>(i) + 1);
    const auto scale = static_cast<float>(StripMotion::scaleAt(distance));
    pThumbnails[i].displayObject->setScale(scale, scale);
    pThumbnails[i].displayObject->setAlpha(static_cast<float>(StripMotion::alphaAt(distance)));
  }
}

void Browser::close() {
  // Two taps in one frame would otherwise queue a second hide for whatever overlay comes next.
  if (pClosing) return;
  pClosing = true;
  engine::runtime().scenes().hideOverlay();
  if (gSoundManager) {
    gSoundManager->resumeMusic();
    gSoundManager->resumeAmbience();
  }
}

}  // namespace fabula
