// Registers the jigsaw board's scenes with the scene manager: the piece cutter
// "puzzlecreator", the board "puzzle" and the finish popup "puzzlefinishedpopup".
#pragma once

namespace fabula {

void registerBoardScenes();

}  // namespace fabula
