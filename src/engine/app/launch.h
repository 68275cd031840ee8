// The command line: flags for the window and for headless runs, parsed once at start.
// Unknown or malformed flags print one line each and are otherwise ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  static std::string usage();
};

// The options the program was started with (the app reads them).
LaunchOptions& launchOptions();

// "750x1334" → 750, 1334; false for anything else.
bool parseSize(const std::string& text, int& w, int& h);

}  // namespace engine
