// Definitions of the shared state; start-up fills it in.
#include "app/globals.h"

namespace fabula {

std::map<std::string, engine::SoundHandle> gSoundHandlers;
double gYOffset = 0;
std::string gStore;

std::shared_ptr<TableHelper> th;
std::shared_ptr<PuzzlesData> gPuzzlesData;
std::shared_ptr<Config> gConfig;
std::shared_ptr<Localize> _;
std::shared_ptr<BookManager> gBookManager;
std::shared_ptr<CodeAnimationManager> gCodeAnimationsManager;
std::shared_ptr<SoundManager> gSoundManager;

}  // namespace fabula
