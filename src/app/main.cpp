// The program: reads the launch options, opens the window or the headless device, runs the
// app's start-up and then the engine's loop until the window closes or the script ends.
#include "app/startup.h"
#include "app/util/analytics.h"
#include "engine/app/app.h"
#include "engine/app/launch.h"
#include "engine/core/log.h"
#include "engine/system/folders.h"
#include "engine/system/services.h"

int main(int argc, char** argv) {
  engine::LaunchOptions options = engine::LaunchOptions::parse(argc, argv);
  if (options.ok && (options.help || options.version)) return engine::App(options).run();
  // Without its resource folder the app has nothing to show (the folders say so).
  if (options.ok && !engine::folders().init(options.args)) return 2;

  engine::installServices();
  int status = 1;
  {
    engine::App app(options);
    if (!app.init()) return 2;
    if (options.headless && !options.out.empty()) {
      // A headless run keeps its usage events beside its other logs.
      fabula::Analytics::setSink(
          std::make_shared<fabula::LocalUsageSink>(engine::joinPath(options.out, "events.jsonl")));
    }
    fabula::StartupOptions startup;
    // Headless runs repeat exactly: their seed is given, or the runner's own.
    if (options.seed)
      startup.seed = options.seed;
    else if (options.headless)
      startup.seed = 1;
    if (fabula::startup(startup)) status = app.run();
    fabula::shutdown();
    engine::shutdownServices();
  }
  return status;
}
