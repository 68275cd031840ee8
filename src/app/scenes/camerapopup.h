// The photo popup: the two ways to a photo puzzle, the camera and the computer's pictures
// (the file chooser, or a picture dropped on the window while the popup is open). Once the
// photo is saved as "custom.jpg" in the temporary folder, the level popup opens for "custom".
#pragma once

#include <string>

#include "app/scenes/popuppanel.h"
#include "app/scenes/scenenames.h"
#include "engine/system/photos.h"

namespace fabula {

class CameraPopup : public PopupPanel {
 public:
  static constexpr const char* kSceneName = scenename::kCameraPopup;
  static constexpr const char* kPhotoFile = "custom.jpg";
  static constexpr double kLevelPopupFade = 200;
  // However small the screen, the photo keeps this much for a window made larger later.
  static constexpr int kMinPhotoSide = 1024;
  // Fixed English texts, as every native alert of the app.
  static constexpr const char* kAlertTitle = "Warning";
  static constexpr const char* kNoCamera = "This device does not have a camera.";
  static constexpr const char* kNoLibrary = "This device does not have a photo library.";
  static constexpr const char* kBadPicture =
      "This picture cannot be used for a puzzle. Please choose another one.";
  static constexpr const char* kCameraFailed = "The camera could not take a photo.";
  static constexpr const char* kDropTitle = "Choose a photo";
  static constexpr const char* kDropHint =
      "Drag a picture from your files and drop it on this window.";

  CameraPopup();

  void onCameraButton();
  void onAlbumButton();
  // The photos service's answer: a saved photo leads to the level popup; a cancel changes
  // nothing; a picture that could not be used gets an alert and the popup stays.
  void onCameraCallback(const engine::PhotoResult& result, bool fromCamera);

 protected:
  void buildControls(const engine::SceneParams& params) override;
  void exitBegins() override;
  void destroy() override;

 private:
  // The answer for this popup while it is open, dropped otherwise.
  engine::PhotoCallback answerHere(bool fromCamera);
  // The photo's longer side in pixels: what the puzzle's frame spans on this screen (the
  // photo's longer side always spans the frame's height), with room for a larger window.
  static int photoSide();
  // Stops taking dropped pictures and closes an open chooser.
  void stopListening();
  bool pListening = false;
};

}  // namespace fabula
