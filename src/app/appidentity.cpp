// The app's identity; see appidentity.h.
#include "app/appidentity.h"

// The build passes the project's version and where an install puts the resource folder seen
// from the program's folder (derived from the install layout).
#ifndef FABULA_VERSION
#define FABULA_VERSION "unknown"
#endif
#ifndef FABULA_RESOURCES_FROM_BIN
#define FABULA_RESOURCES_FROM_BIN "../share/fabula"
#endif

namespace fabula {

const engine::AppIdentity& appIdentity() {
  static const engine::AppIdentity identity = [] {
    engine::AppIdentity a;
    a.title = "Fabula";
    a.program = "fabula";
    a.version = FABULA_VERSION;
    a.folders = {.app = "fabula", .resourcesFromProgram = FABULA_RESOURCES_FROM_BIN};
    // Screens are laid out on a 960 x 1332 canvas; a phone taller than 1.7 keeps 750 units
    // across, a wider device 1280 units down.
    a.display = {.canvasWidth = 960,
                 .canvasHeight = 1332,
                 .width = 750,
                 .height = 1280,
                 .tallHeight = 17,
                 .tallWidth = 10};
    return a;
  }();
  return identity;
}

}  // namespace fabula
