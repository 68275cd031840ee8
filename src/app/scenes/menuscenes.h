// Registers the menu scenes with the scene manager: the splash, the language reload, the
// alert popup, the puzzle choice screen and the level popup.
#pragma once

namespace fabula {

void registerMenuScenes();

}  // namespace fabula
