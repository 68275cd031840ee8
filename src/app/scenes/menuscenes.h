// Registers the menu scenes with the scene manager: the splash, the language reload, the
// alert popup, the puzzle choice screen, the level popup, the photo popup, the read-book and
// finish-tale popups, the promotions screen, the parental gate and the parents area.
#pragma once

namespace fabula {

void registerMenuScenes();

}  // namespace fabula
