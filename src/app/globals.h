// The app's shared state: one instance of each service, created once by start-up and kept
// until the app ends. Service globals are shared pointers so that classes written in other
// modules need only a forward declaration here; they stay null until start-up sets them.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/audio/mixer.h"

namespace fabula {

class Config;
class Localize;
class TableHelper;
class PuzzlesData;
class BookManager;
class CodeAnimationManager;
class SoundManager;

// The app-wide sounds by name: mainmusic, finishpuzzlemusic, tap, snap, sparkle, crowd, quillabee.
extern std::map<std::string, engine::SoundHandle> gSoundHandlers;
// The y of the visible area's top edge in content coordinates (0 or a little below).
extern double gYOffset;
// The app store of this installation: "google", "apple" or "amazon".
extern std::string gStore;

extern std::shared_ptr<TableHelper> th;
extern std::shared_ptr<PuzzlesData> gPuzzlesData;
extern std::shared_ptr<Config> gConfig;
extern std::shared_ptr<Localize> _;
extern std::shared_ptr<BookManager> gBookManager;
extern std::shared_ptr<CodeAnimationManager> gCodeAnimationsManager;
extern std::shared_ptr<SoundManager> gSoundManager;

}  // namespace fabula
