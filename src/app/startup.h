// The app's start-up: creates the one instance of each service as a global, loads the
// app-wide sounds and opens the first scene. Also the matching end of the app, which lets
// go of every sound while the mixer is still open.
#pragma once

#include <cstdint>
#include <optional>

namespace fabula {

struct StartupOptions {
  // The random generator's seed; the current time in whole seconds when not given.
  std::optional<uint32_t> seed;
};

// Registers the app's scenes with the engine's scene manager (once is enough; again is harmless).
void registerScenes();

// Runs the start-up sequence on the engine set up by the caller (folders, device, mixer).
// False when the build's identity file is missing or short: one console line says so and
// nothing is opened.
bool startup(const StartupOptions& options = {});

// Ends the scenes, the managers and the app-wide sounds, and drops the globals. Call before
// the mixer is closed.
void shutdown();

}  // namespace fabula
