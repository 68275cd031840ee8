// The app's identity as the engine is told it at start: the window title, the program's name
// and version, the folder names, the design canvas and the content-size rule.
#pragma once

#include "engine/app/identity.h"

namespace fabula {

const engine::AppIdentity& appIdentity();

}  // namespace fabula
