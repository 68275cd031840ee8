// Sprites: a display object that shows frames of image sheets and plays named sequences
// of them over the runtime's clock, telling a listener when a sequence began, moved to its
// next frame, looped or ended. Events arrive on the frame thread, from the frame step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/events.h"
#include "engine/display/imagesheet.h"
#include "engine/display/object.h"

namespace engine {

enum class LoopDirection { Forward, Bounce };
// "bounce" (also "back and forth"); anything else is forward.
LoopDirection loopDirectionFromName(const std::string& name);

struct SpriteSequence {
  std::string name;
  ImageSheetPtr sheet;      // nothing: the sprite's own sheet
  int start = 1;            // first frame, 1-based index in the sheet
  int count = 1;            // frames in one pass
  std::vector<int> frames;  // when not empty: these sheet frames (1-based) instead of start/count
  double time = 0;          // ms for one pass; 0: 1000/30 ms per frame
  int loopCount = 0;        // 0 repeats without end; n plays n passes
  LoopDirection loopDirection = LoopDirection::Forward;
};

struct SpriteEvent {
  std::string phase;     // "began", "next", "loop", "ended"
  std::string sequence;  // the sequence's name
  int frame = 1;         // the frame shown now, 1-based within the sequence
};

class Sprite : public DisplayObject {
 public:
  // Shows the first frame of the first sequence (or the sheet's first frame when there are
  // none); nothing plays until play().
  static std::shared_ptr<Sprite> create(ImageSheetPtr sheet,
                                        std::vector<SpriteSequence> sequences = {});
  ~Sprite() override;

  // Plays the current sequence from where it stands (a paused sprite goes on).
  void play();
  void pause();
  bool isPlaying() const { return playing_; }
  // Selects a sequence and shows its first frame, not playing. An unknown name prints one
  // line and changes nothing.
  void setSequence(const std::string& name);
  // Jumps to a frame of the current sequence (1-based, clamped); playing goes on from it.
  void setFrame(int frame);
  const std::string& sequence() const;
  int frame() const { return frame_; }
  // Frames in the current sequence.
  int numFrames() const;

  using Listener = std::function<void(const SpriteEvent&)>;
  void setListener(Listener l) { listener_ = std::move(l); }

  float width() const override;
  float height() const override;
  void draw(Renderer& r, float parentAlpha) const override;

  // The sheet frame shown now (nothing when there is none).
  const SheetFrame* currentSheetFrame() const;
  const ImageSheetPtr& currentSheet() const;

 protected:
  Sprite() = default;
  void onRemoved() override;

 private:
  void tick(double nowMs);
  void showFrame(int frame);
  void listen();
  void unlisten();
  void emit(const char* phase);
  int sheetIndex(const SpriteSequence& s, int frame) const;
  double frameMs() const;

  ImageSheetPtr sheet_;
  std::vector<SpriteSequence> sequences_;
  int current_ = -1;  // index into sequences_; -1: the bare sheet
  int frame_ = 1;
  int pass_ = 0;  // passes finished in this run
  bool playing_ = false;
  uint64_t run_ = 0;     // changes whenever a run starts or the sequence changes
  double startMs_ = 0;   // clock time at which pass_ 0's frame 1 began (while playing)
  double pausedAt_ = 0;  // ms into the run where it was paused
  ListenerHandle frameListener_ = 0;
  Listener listener_;
};

using SpritePtr = std::shared_ptr<Sprite>;

// Draws a sheet frame in the object's local box `box` (the untrimmed frame's place): the
// trimmed pixels at their offset, a rotated frame turned back. For sprites and widgets.
void drawSheetFrame(Renderer& r, const DisplayObject& o, const ImageSheet& sheet,
                    const SheetFrame& f, const Rect& box, float alpha, const Color& tint);

}  // namespace engine
