// The photo popup's buttons and the photos service's answers; see camerapopup.h.
#include "app/scenes/camerapopup.h"

#include <algorithm>
#include <cmath>

#include "app/scenes/puzzlecreator.h"
#include "app/scenes/scenenames.h"
#include "engine/core/folders.h"
#include "engine/core/lifetime.h"
#include "engine/core/log.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "engine/system/alerts.h"
#include "engine/system/photoloader.h"

namespace fabula {

namespace {
// Lets the child supply a photo in three ways: the camera, a chosen file or a picture dropped on
// the window. Each asks the photos service to write kPhotoFile in the temporary folder, and the
// result comes back through the callback from answerHere to onCameraCallback. A saved photo opens
// the level popup, and a failure ends in an alert. pListening records that the drop target is set,
// and stopListening clears it on success, on exit and on destroy.
void warn(const char* title, const char* message) {
  engine::alerts().show(title, message, {"OK"}, {});
}
}  // namespace

CameraPopup::CameraPopup()
    : PopupPanel(PopupPanelOptions{.descriptionFile = "resource/common/camerapopup.xml",
                                   .figureId = "dragonpopup",
                                   .acceptsHorizontal = false,
                                   .usePopupGroup = false}) {}

void CameraPopup::buildControls(const engine::SceneParams&) {
  onTap("camerabutton", [this] { onCameraButton(); });
  onTap("albumbutton", [this] { onAlbumButton(); });
  // A picture dropped on the window while the popup is open is taken as the chosen photo.
  engine::photos().setDropTarget(engine::folders().temporaryDir(), kPhotoFile, answerHere(false),
                                 photoSide());
  pListening = true;
}

// Rounds up before clamping: a product of 900.2 becomes 901 and is then raised to 1024, while a
// very large one stops at kPhotoMaxSide.
int CameraPopup::photoSide() {
  const double pixels = kPictureHeight * engine::displayConfig().pixelScale;
  return std::clamp(static_cast<int>(std::ceil(pixels)), kMinPhotoSide, engine::kPhotoMaxSide);
}

engine::PhotoCallback CameraPopup::answerHere(bool fromCamera) {
  engine::Lifetime alive(view);
  return [this, alive, fromCamera](const engine::PhotoResult& r) {
    // The lifetime test must come first, as this may already be gone when a late answer arrives.
    // The second test drops answers once another popup, or none, holds the scene name.
    if (!alive.alive() || engine::runtime().scenes().getScene(kSceneName).get() != this) return;
    onCameraCallback(r, fromCamera);
  };
}

void CameraPopup::onCameraButton() {
  auto& photos = engine::photos();
  if (isHiding() || photos.isBusy()) return;
  if (!photos.hasCamera()) return warn(kAlertTitle, kNoCamera);
  photos.capturePhoto(engine::folders().temporaryDir(), kPhotoFile, answerHere(true), photoSide());
}

void CameraPopup::onAlbumButton() {
  auto& photos = engine::photos();
  if (isHiding() || photos.isBusy()) return;
  if (!photos.hasPhotoLibrary()) return warn(kAlertTitle, kNoLibrary);
  // Without a chooser program the pictures come by dropping them: say how.
  if (!photos.hasFileChooser()) return warn(kDropTitle, kDropHint);
  photos.selectPhoto(engine::folders().temporaryDir(), kPhotoFile, answerHere(false), photoSide());
}

void CameraPopup::onCameraCallback(const engine::PhotoResult& result, bool fromCamera) {
  // An answer that comes in while the panel leaves must not open the level popup.
  if (isHiding()) return;
  if (!result.completed) {
    // Cancelled by the user: the popup simply stays.
    if (!result.error.empty()) warn(kAlertTitle, fromCamera ? kCameraFailed : kBadPicture);
    return;
  }
  // Listening ends before the overlay opens, so a picture dropped over the level popup is not
  // taken here.
  stopListening();
  engine::SceneParams params;
  // ChooseLevelPopup compares this text with "custom" and then passes it on in place of a puzzle
  // number.
  params.set("puzzleId", std::string("custom"));
  engine::runtime().scenes().showOverlay(
      scenename::kChooseLevelPopup,
      engine::SceneOptions{
          .effect = "fade", .time = kLevelPopupFade, .params = params, .isModal = true});
}

void CameraPopup::stopListening() {
  // Several paths lead here; the flag lets only the first one act, so a later destroy cannot
  // cancel a request made since by someone else.
  if (!pListening) return;
  pListening = false;
  auto& photos = engine::photos();
  photos.clearDropTarget();
  photos.cancel();
}

void CameraPopup::exitBegins() { stopListening(); }

void CameraPopup::destroy() {
  stopListening();
  PopupPanel::destroy();
}

}  // namespace fabula
