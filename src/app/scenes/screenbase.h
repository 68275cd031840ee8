// The one way every screen and popup builds itself from its description file: interface
// language first, then a scene layer built from the file (no trigger engine) into the view
// or a popup's group, and tap handlers on its controls that click and stop the tap there.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/core/booksystem/scenelayer.h"
#include "app/util/appsound.h"
#include "engine/scene/scene.h"

namespace fabula {

class ScreenBase : public engine::Scene {
 public:
  // Releases the layer's items (their loops and timers) before the view goes.
  void destroy() override;

 protected:
  // Builds the screen from `file` (in the resource folder) with the given resources path,
  // into `into` (the view when null). False, after the console line, when the file is
  // missing or unreadable: the screen then stays empty.
  bool buildFromFile(const std::string& file, const std::string& resourcesPath,
                     engine::GroupPtr into = nullptr);
  // Attaches a tap handler to the control: it plays the "tap" sound, runs the handler and
  // reports the tap as handled. False when the layer has no such control.
  bool onTap(const std::string& id, std::function<void()> handler);
  // The control's item, or null.
  SceneItemPtr item(const std::string& id) const;

  std::shared_ptr<SceneLayer> pSceneLayer;
};

}  // namespace fabula
