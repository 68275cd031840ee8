// The program: reads the launch options, opens the window or the headless device, runs the
// app's start-up and then the engine's loop until the window closes or the script ends.
#include <optional>
#include <string>
#include <vector>

#include "app/appidentity.h"
#include "app/startup.h"
#include "app/util/analytics.h"
#include "app/util/appsettings.h"
#include "engine/app/app.h"
#include "engine/app/launch.h"
#include "engine/app/services.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/net/http.h"
#include "engine/system/memory.h"
#include "engine/widget/alertview.h"

namespace {

// "--feed-base URL" is the app's own flag (the promotions feed's host): taken out of the
// arguments before the engine reads the rest. False after one line when it is malformed.
bool takeFeedBase(std::vector<std::string>& args, std::optional<std::string>& feedBase) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--feed-base") continue;
    std::string why = "it needs a value";
    const bool hasValue = i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0;
    const bool ok = hasValue && engine::net::isAllowedAddress(args[i + 1], &why);
    if (ok) feedBase = args[i + 1];
    args.erase(args.begin() + i, args.begin() + i + (hasValue ? 2 : 1));
    if (!ok) engine::log("Option --feed-base wants an http or https address: " + why);
    return ok;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  engine::configureAllocator();
  engine::LaunchOptions::addAppFlag("--feed-base URL", "the promotions feed's base address");
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<std::string> feedBase;
  const bool feedBaseOk = takeFeedBase(args, feedBase);
  engine::LaunchOptions options = engine::LaunchOptions::parse(args);
  options.ok = options.ok && feedBaseOk;
  const engine::AppIdentity& identity = fabula::appIdentity();
  if (options.ok && (options.help || options.version)) return engine::App(options, identity).run();
  // Without its resource folder the app has nothing to show (the folders say so).
  if (options.ok && !engine::folders().init(options.args, identity.folders)) return 2;

  int status = 1;
  {
    engine::App app(options, identity);
    // No window to show the app in is status 1; bad options or a headless device that cannot
    // start, 2.
    if (!app.init()) return options.ok && !options.headless ? 1 : 2;
    // The services the frame pumps; windows and headless runs have a display, so alerts are
    // drawn on it.
    engine::startServices(options);
    engine::setAlerts(std::make_shared<engine::AlertView>());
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
    if (fabula::startup(startup)) {
      // The command line wins over the settings file that start-up has read.
      if (feedBase) fabula::appSettings().feedBase = *feedBase;
      status = app.run();
    }
    fabula::shutdown();
    engine::shutdownServices();
  }
  return status;
}
