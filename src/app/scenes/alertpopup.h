// The alert popup: a message with a confirm button and a close button, on the popup panel.
// Confirm runs the caller's handler once the panel has left (the handler changes the scene);
// close just fades the overlay away.
#pragma once

#include <functional>
#include <string>

#include "app/scenes/popuppanel.h"
#include "app/scenes/scenenames.h"

namespace fabula {

class AlertPopup : public PopupPanel {
 public:
  static constexpr const char* kSceneName = scenename::kAlertPopup;
  AlertPopup();

 protected:
  void buildControls(const engine::SceneParams& params) override;

 private:
  std::function<void()> pHandler;
};

}  // namespace fabula
