// The media and native services the frame pumps: at start the device facts, the mixer
// (simulated on the virtual clock when headless, SDL_mixer in a window) and the drop target;
// every frame the queued answers (sound ends, network, alerts, photos).
#pragma once

#include <functional>
#include <memory>

namespace engine {

class Mixer;
struct LaunchOptions;

// Device facts, the mixer and the drop target for a window or a headless run. The program
// calls it once its window or headless device is open.
void startServices(const LaunchOptions& options);
// Everything queued for the frame thread: sound ends, network answers, alert results, photos.
void pumpServices();
// Ends the network worker and any photo program; call once when the app ends.
void shutdownServices();

// The window's mixer: SDL_mixer, or after one line a simulated one on `clock` when no sound
// device opens, so that sound timing (narration lengths) still runs.
std::shared_ptr<Mixer> openWindowMixer(std::function<double()> clock);

}  // namespace engine
