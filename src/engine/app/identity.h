// Who the app is, as the app tells the engine at start: its names, its version, how its
// folders are called and what its screens are designed for. The engine holds none of these.
#pragma once

#include <string>

#include "engine/core/folders.h"
#include "engine/runtime/displayconfig.h"

namespace engine {

struct AppIdentity {
  std::string title;    // the window's title and the name in console lines
  std::string program;  // the command's name in the usage and --version
  std::string version;
  FolderNames folders;
  DisplayDesign display;
};

}  // namespace engine
