// Wiring of the media and native services into the app loop: at start the device facts,
// the mixer (simulated on the virtual clock when headless, SDL_mixer in a window) and the
// drop target; after every frame the queued answers (sound ends, network, alerts, photos).
#pragma once

#include <functional>
#include <memory>

namespace engine {

class Mixer;
struct LaunchOptions;

// Registers the start and frame-end hooks with the app loop. Call once before App::init().
void installServices();
// Registers only the frame-end pump (once). The network client, alerts and photos call it
// on first use, so their answers arrive even when nobody installed the services.
void ensureFramePump();

// What the start hook does, callable on its own (tests, other front ends).
void startServices(const LaunchOptions& options);
// Everything queued for the frame thread: sound ends, network answers, alerts, photos.
void pumpServices();
// Ends the network worker and any photo program; call once when the app ends.
void shutdownServices();

// The window's mixer: SDL_mixer, or after one line a simulated one on `clock` when no sound
// device opens, so that sound timing (narration lengths) still runs.
std::shared_ptr<Mixer> openWindowMixer(std::function<double()> clock);

}  // namespace engine
