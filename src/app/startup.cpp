// The start-up sequence, its steps by name in their fixed order, and the end of the app.
#include "app/startup.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/codeanimationmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/scenes/talescenes.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/core/userdata/puzzlesdata.h"
#include "app/globals.h"
#include "app/scenes/boardscenes.h"
#include "app/scenes/menuscenes.h"
#include "app/scenes/scenenames.h"
#include "app/util/analytics.h"
#include "app/util/appsettings.h"
#include "app/util/localize.h"
#include "app/util/tablehelper.h"
#include "engine/app/launch.h"
#include "engine/audio/mixer.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "engine/system/device.h"

namespace fabula {
namespace {

// The app-wide sounds, in the order they are loaded.
constexpr const char* kAppSounds[] = {"mainmusic", "finishpuzzlemusic", "tap", "snap", "sparkle",
                                      "crowd",     "quillabee"};
constexpr int kAppMusicChannel = 1;
constexpr const char* kFirstScene = scenename::kSplash;
constexpr double kSplashFadeMs = 300;

// A --lang the tale does not offer falls back like any device language; the person who typed
// it should hear so. A code that is not a language at all was reported by the device already.
void reportUnofferedLanguage(const Config& config) {
  std::string asked = engine::languageOfLocale(engine::launchOptions().lang);
  if (asked == "ca") asked = "es";  // Catalan speakers get the Spanish tale
  const auto& offered = config.pAvailableLanguages;
  if (asked.empty() || std::find(offered.begin(), offered.end(), asked) != offered.end()) return;
  std::string list;
  for (const auto& l : offered) list += (list.empty() ? "" : ", ") + l;
  engine::log("Warning: the tale has no language \"" + engine::launchOptions().lang + "\" (" +
              list + "): using " + config.getLanguage());
}

}  // namespace

void registerScenes() {
  registerMenuScenes();
  registerBoardScenes();
  registerTaleScenes();
}

namespace {

// The start-up steps, each named for what it does; false stops the start (the step has said
// why on the console).
bool keepScreenOn(const StartupOptions&) {
  // The screen stays on while a child looks at the pictures.
  engine::keepAwake(true);
  return true;
}

// A desktop window has no status bar to hide; the helper functions are plain functions.
bool takeStoreFromPlatform(const StartupOptions&) {
  gStore = engine::device().store;
  return true;
}

bool makeTableHelper(const StartupOptions&) {
  th = std::make_shared<TableHelper>();
  return true;
}

bool seedRandomGenerator(const StartupOptions& options) {
  engine::seedRandom(options.seed ? *options.seed : static_cast<uint32_t>(std::time(nullptr)));
  // The first draws after seeding are discarded.
  engine::random(100);
  engine::random(100);
  return true;
}

bool reserveMusicChannel(const StartupOptions&) {
  engine::mixer().reserveChannels(kAppMusicChannel);
  return true;
}

bool loadAppSounds(const StartupOptions&) {
  // A missing file is reported by the mixer; its key then holds nothing and plays nothing.
  for (const char* key : kAppSounds) {
    const std::string file = std::string("resource/sound/") + key + ".mp3";
    gSoundHandlers[key] =
        engine::mixer().loadSound(engine::folders().path(engine::Folder::Resource, file));
  }
  return true;
}

bool followTopEdge(const StartupOptions&) {
  // It follows the window: screens built after a resize or F11 read the new top edge.
  gYOffset = engine::displayConfig().yOffset();
  engine::runtime().events().addEventListener(engine::kResizeEvent, [](const engine::Event&) {
    gYOffset = engine::displayConfig().yOffset();
    return false;
  });
  return true;
}

bool loadOutsideAddresses(const StartupOptions&) {
  // As the documents folder's settings file may set them.
  appSettings().load();
  return true;
}

bool loadPuzzleProgress(const StartupOptions&) {
  gPuzzlesData = std::make_shared<PuzzlesData>();
  gPuzzlesData->loadFile();
  return true;
}

bool readConfig(const StartupOptions&) {
  // Without the tale id and the analytics key the app cannot go on; the settings store has
  // said why on the console.
  gConfig = std::make_shared<Config>();
  if (!gConfig->init()) return false;
  reportUnofferedLanguage(*gConfig);
  return true;
}

bool loadStrings(const StartupOptions&) {
  _ = std::make_shared<Localize>();
  _->setLanguage(gConfig->getLanguage());
  _->init();
  return true;
}

bool loadTale(const StartupOptions&) {
  gBookManager = std::make_shared<BookManager>();
  gBookManager->loadFromFile("book.xml", "library/" + gConfig->pTaleId + "/",
                             engine::Folder::Resource);
  return true;
}

bool makeCodeAnimations(const StartupOptions&) {
  // Started later by the screens that use it.
  gCodeAnimationsManager = std::make_shared<CodeAnimationManager>();
  return true;
}

bool startTaleSound(const StartupOptions&) {
  gSoundManager = std::make_shared<SoundManager>();
  gSoundManager->init();
  return true;
}

bool openFirstScene(const StartupOptions&) {
  registerScenes();
  engine::SceneOptions fade;
  fade.effect = "fade";
  fade.time = kSplashFadeMs;
  engine::runtime().scenes().gotoScene(kFirstScene, fade);
  return true;
}

bool startAnalytics(const StartupOptions&) {
  Analytics::init(engine::device().platformName, gConfig->pAnalyticsKey);
  return true;
}

bool logAppOpened(const StartupOptions&) {
  Analytics::logEvent(events::kOpenApp, Analytics::openAppParams(gConfig->getLanguage()));
  return true;
}

// The steps in their fixed order.
using StartupStep = bool (*)(const StartupOptions&);
constexpr StartupStep kStartupSteps[] = {
    keepScreenOn,        takeStoreFromPlatform, makeTableHelper,
    seedRandomGenerator, reserveMusicChannel,   loadAppSounds,
    followTopEdge,       loadOutsideAddresses,  loadPuzzleProgress,
    readConfig,          loadStrings,           loadTale,
    makeCodeAnimations,  startTaleSound,        openFirstScene,
    startAnalytics,      logAppOpened,
};

}  // namespace

bool startup(const StartupOptions& options) {
  for (StartupStep step : kStartupSteps)
    if (!step(options)) return false;
  return true;
}

void shutdown() {
  // Scenes first: their destroy may still reach the services.
  engine::runtime().shutdown();
  if (gCodeAnimationsManager) gCodeAnimationsManager->destroy();
  if (gSoundManager) gSoundManager->destroy();
  // The sounds are freed through the mixer, so they must go while it is open.
  engine::mixer().stop(0);
  for (auto& [key, sound] : gSoundHandlers)
    if (sound) engine::mixer().dispose(sound);
  gSoundHandlers.clear();
  gSoundManager.reset();
  gCodeAnimationsManager.reset();
  gBookManager.reset();
  _.reset();
  gConfig.reset();
  gPuzzlesData.reset();
  th.reset();
}

}  // namespace fabula
