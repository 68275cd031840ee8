// The command line: flags for the window and for headless runs, parsed once at start.
// Unknown or malformed flags print one line each and make the options not ok; the program
// then shows the usage and stops with status 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/identity.h"

namespace engine {

struct LaunchOptions {
  bool help = false, version = false, headless = false, fullscreen = false;
  // Simulated device pixels; 0 when not given.
  int deviceWidth = 0, deviceHeight = 0;
  std::string script, out, lang, store, resources, documents;
  std::optional<uint32_t> seed;
  // The arguments as given (the folders module reads --resources/--documents from them).
  std::vector<std::string> args;
  // False when a flag was malformed or a headless run lacks its script or output folder.
  bool ok = true;

  static LaunchOptions parse(int argc, char** argv);
  static LaunchOptions parse(const std::vector<std::string>& args);
  // Every flag with one line each, the app's own flags included.
  static std::string usage(const AppIdentity& app);
  // A flag the app reads itself (taken out of the arguments before parse), so that the usage
  // names it too: e.g. addAppFlag("--feed-base URL", "the promotions feed's base address").
  static void addAppFlag(std::string flag, std::string meaning);
};

// The options the program was started with (the app reads them).
LaunchOptions& launchOptions();

// "750x1334" → 750, 1334; false for anything else.
bool parseSize(const std::string& text, int& w, int& h);

}  // namespace engine
