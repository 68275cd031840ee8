// The headless harness: a simulated device with a software renderer and the virtual clock,
// driven frame by frame from C++ (end-to-end tests) or from a script (the --headless runner).
// Coordinates are design-canvas units; touches, taps, keys and scene changes are logged.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/frame.h"
#include "engine/runtime/displayconfig.h"

namespace engine {

class Renderer;

// The engine's frame with nothing from a platform: touches are queued before a frame and
// nothing is drawn but shots.
class Harness : private FrameHost {
 public:
  // outDir empty: no files (screenshots need a folder then: shot() gives a full path).
  // The design's defaults serve tests; the program passes the app's.
  Harness(int deviceWidth, int deviceHeight, uint32_t seed = 1, std::string outDir = {},
          const DisplayDesign& design = {});
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  const DisplayConfig& config() const { return config_; }
  Renderer& renderer() { return *renderer_; }
  const std::string& outDir() const { return outDir_; }
  // Per-frame work added on top of the engine's services.
  FrameWork& frameWork() { return work_; }

  // One frame of the engine (no drawing: only shots draw).
  void frame();
  // Frames covering ms (at least one for any ms > 0).
  void wait(double ms);
  void tap(float x, float y);
  // Began at the first point, moves spread over the frames of ms, ended at the second.
  void drag(float x1, float y1, float x2, float y2, double ms);
  void key(const std::string& name);
  // Draws the screen and writes NAME.png into the output folder (or at NAME when it is a
  // path and there is no folder). Returns the file written, or empty after one console line.
  std::string shot(const std::string& name);
  std::string currentScene() const;
  // The event log so far, one line per touch, tap, key and scene change.
  const std::vector<std::string>& events() const { return events_; }

  // Runs script commands; returns the exit status: 0 all well, 1 an expectation failed,
  // 2 some lines could not be understood (they were skipped).
  int runScript(const std::string& file);
  int runScriptText(const std::string& text);

 private:
  void record(const std::string& line);
  void noteScenes();
  bool command(const std::string& line, int number, bool& failed);

  DisplayConfig config_;
  FrameWork work_;
  std::unique_ptr<Renderer> renderer_;
  std::string outDir_;
  std::vector<std::string> events_;
  std::ofstream eventsFile_, consoleFile_;
  std::string lastScene_, lastOverlay_;
};

}  // namespace engine
