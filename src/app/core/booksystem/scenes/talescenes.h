// Registers the tale's scenes with the scene manager: the loading scene, the tale scene view
// "bookscene" and the scene browser.
#pragma once

namespace fabula {

void registerTaleScenes();

}  // namespace fabula
