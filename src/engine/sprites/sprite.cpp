// Sprites and their sequences; see sprite.h.
#include "engine/sprites/sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"

namespace engine {
namespace {
const std::string kNoName;
}  // namespace

LoopDirection loopDirectionFromName(const std::string& name) {
  return name == "bounce" || name == "back and forth" ? LoopDirection::Bounce
                                                      : LoopDirection::Forward;
}

// Box stands for the untrimmed frame. A 100-wide source in a 200-wide box gives kx 2, so a trimX
// of 10 puts the left edge 20 into the box. The size test prevents a division by zero.
void drawSheetFrame(Renderer& r, const DisplayObject& o, const ImageSheet& sheet,
                    const SheetFrame& f, const Rect& box, float alpha, const Color& tint) {
  const TexturePtr& tex = sheet.texture();
  if (!f.valid || !tex || f.sourceW <= 0 || f.sourceH <= 0) return;
  // The trimmed pixels' quad, scaled with the box (a sprite may be shown at another size).
  const float kx = box.width() / f.sourceW, ky = box.height() / f.sourceH;
  const float x0 = box.xMin + f.trimX * kx, y0 = box.yMin + f.trimY * ky;
  const float x1 = x0 + f.trimW * kx, y1 = y0 + f.trimH * ky;
  r.drawSheetRegion(o, *tex, {f.rx, f.ry, f.rw, f.rh, f.rotated}, {x0, y0, x1, y1}, alpha, tint);
}

// Settles each sequence once so later code need not check: it has the sprite's sheet if it named
// none, and a count of at least 1, which frameMs() and tick() divide by. A frames list overrides
// the given count.
std::shared_ptr<Sprite> Sprite::create(ImageSheetPtr sheet, std::vector<SpriteSequence> sequences) {
  std::shared_ptr<Sprite> s(new Sprite());
  s->sheet_ = std::move(sheet);
  for (auto& q : sequences) {
    if (!q.sheet) q.sheet = s->sheet_;
    q.count = std::max(q.count, 1);
    if (!q.frames.empty()) q.count = static_cast<int>(q.frames.size());
  }
  s->sequences_ = std::move(sequences);
  s->current_ = s->sequences_.empty() ? -1 : 0;
  return s;
}

Sprite::~Sprite() { unlisten(); }

void Sprite::onRemoved() {
  unlisten();
  playing_ = false;
  listener_ = nullptr;  // handlers often hold the sprite's owner
}

const std::string& Sprite::sequence() const {
  return current_ >= 0 ? sequences_[current_].name : kNoName;
}

int Sprite::numFrames() const {
  if (current_ >= 0) return sequences_[current_].count;
  return sheet_ ? static_cast<int>(sheet_->frameCount()) : 0;
}

// A pass of 600 ms with 6 frames gives 100 ms each. Without a sequence or a time the fixed frame
// length applies.
double Sprite::frameMs() const {
  if (current_ < 0) return kFrameMs;
  const auto& s = sequences_[current_];
  return s.time > 0 ? s.time / s.count : kFrameMs;
}

// Turns a 1-based frame of the sequence into a 1-based sheet index: start 5, frame 3 gives 7.
int Sprite::sheetIndex(const SpriteSequence& s, int frame) const {
  if (!s.frames.empty()) return s.frames[std::clamp(frame, 1, s.count) - 1];
  return s.start + frame - 1;
}

const ImageSheetPtr& Sprite::currentSheet() const {
  return current_ >= 0 ? sequences_[current_].sheet : sheet_;
}

const SheetFrame* Sprite::currentSheetFrame() const {
  const ImageSheetPtr& sheet = currentSheet();
  if (!sheet) return nullptr;
  return sheet->frame(current_ >= 0 ? sheetIndex(sequences_[current_], frame_) : frame_);
}

// The untrimmed width of the frame shown, so it can change from frame to frame if the sheet's
// frames differ.
float Sprite::width() const {
  const SheetFrame* f = currentSheetFrame();
  return f ? f->sourceW : 0;
}

float Sprite::height() const {
  const SheetFrame* f = currentSheetFrame();
  return f ? f->sourceH : 0;
}

void Sprite::draw(Renderer& r, float parentAlpha) const {
  const SheetFrame* f = currentSheetFrame();
  if (f)
    drawSheetFrame(r, *this, *currentSheet(), *f, localBounds(), parentAlpha * alpha(), tint());
}

void Sprite::emit(const char* phase) {
  if (!listener_) return;
  // Copy: the listener may replace itself or drop the sprite's last owner.
  Listener l = listener_;
  auto keep = shared_from_this();
  l(SpriteEvent{phase, sequence(), frame_});
}

// Marks the sprite dirty only on a real change, so ticks within one frame cost no redraw.
void Sprite::showFrame(int frame) {
  if (frame == frame_) return;
  frame_ = frame;
  markDirty();
}

// The listener holds the sprite weakly, so playing does not keep it alive. A handle of 0 means not
// listening, which makes repeated calls harmless.
void Sprite::listen() {
  if (frameListener_) return;
  std::weak_ptr<DisplayObject> weak = weak_from_this();
  frameListener_ = runtime().frameListeners().add(
      [weak](const FrameEvent& e) {
        if (auto o = weak.lock()) static_cast<Sprite*>(o.get())->tick(e.time);
      },
      Lifetime(weak));
}

void Sprite::unlisten() {
  if (!frameListener_) return;
  runtime().frameListeners().remove(frameListener_);
  frameListener_ = 0;
}

// Does nothing while playing, once removed or with no frames.
void Sprite::play() {
  if (playing_ || isRemoved() || numFrames() <= 0) return;
  const auto& seq = current_ >= 0 ? &sequences_[current_] : nullptr;
  const bool finished = seq && seq->loopCount > 0 && pass_ >= seq->loopCount;
  if (finished) {
    // Playing an ended sequence plays it again.
    pass_ = 0;
    pausedAt_ = 0;
    showFrame(1);
  }
  playing_ = true;
  ++run_;
  // Dating the start back keeps the position: paused at 250 ms and resumed at clock 1000, the run
  // counts from 750. Listening begins before "began" is sent, so a listener that pauses at once
  // also ends the listening.
  startMs_ = runtime().clock().nowMs() - pausedAt_;
  listen();
  emit("began");
}

void Sprite::pause() {
  if (!playing_) return;
  pausedAt_ = runtime().clock().nowMs() - startMs_;
  playing_ = false;
  unlisten();
}

// The first sequence with the name is taken. No event is sent; the new run_ value tells a tick()
// in progress that its sequence is gone.
void Sprite::setSequence(const std::string& name) {
  for (size_t i = 0; i < sequences_.size(); ++i) {
    if (sequences_[i].name != name) continue;
    current_ = static_cast<int>(i);
    playing_ = false;
    ++run_;
    unlisten();
    pass_ = 0;
    pausedAt_ = 0;
    frame_ = 0;  // forces the redraw of frame 1 even when the number matches
    showFrame(1);
    return;
  }
  log("Sprites: no sequence named \"" + name + "\"");
}

void Sprite::setFrame(int frame) {
  const int n = numFrames();
  if (n <= 0) return;
  frame = std::clamp(frame, 1, n);
  // Position inside the current pass, so that playing goes on from this frame.
  const bool backward =
      current_ >= 0 && sequences_[current_].loopDirection == LoopDirection::Bounce && pass_ % 2;
  // In a bounce's backward pass frames count down. With 4 frames of 100 ms in pass 1, frame 3 is
  // step 1, so 500 ms into the run, where tick() finds frame 3 again.
  const int step = backward ? n - frame : frame - 1;
  const double at = (static_cast<double>(pass_) * n + step) * frameMs();
  if (playing_) {
    startMs_ = runtime().clock().nowMs() - at;
  } else {
    pausedAt_ = at;
  }
  showFrame(frame);
}

// Works out the frame from the time since the start, so a late tick skips frames and sends one
// event, not one for each. With 4 bouncing frames of 100 ms, 650 ms is step 6: pass 1, step 2
// within it, frame 2.
void Sprite::tick(double nowMs) {
  if (!playing_) return;
  const int n = numFrames();
  const SpriteSequence* seq = current_ >= 0 ? &sequences_[current_] : nullptr;
  const int loops = seq ? seq->loopCount : 0;
  const bool bounce = seq && seq->loopDirection == LoopDirection::Bounce;
  // Frame steps since the run began; the small slack keeps frame-time sums on the frame.
  const double steps = (nowMs - startMs_ + kTimeEpsilonMs) / frameMs();
  long long step = static_cast<long long>(std::floor(std::max(0.0, steps)));
  int pass = static_cast<int>(step / n);
  bool ended = false;
  // Past the end, the position is held on the last step: 2 passes of 4 frames stop at step 7,
  // which is frame 4 going forward and frame 1 in a bounce.
  if (loops > 0 && pass >= loops) {
    pass = loops - 1;
    step = static_cast<long long>(loops) * n - 1;
    ended = true;
  }
  const int within = static_cast<int>(step - static_cast<long long>(pass) * n);
  const int frame = bounce && pass % 2 ? n - within : within + 1;
  const int passesDone = pass - pass_;
  pass_ = pass;
  const bool moved = frame != frame_;
  showFrame(frame);
  const uint64_t run = run_;
  // Entering a new pass sends "loop" in place of "next", even when the frame changed too.
  if (passesDone > 0) {
    emit("loop");
  } else if (moved) {
    emit("next");
  }
  // The listener may have started something else.
  if (run != run_) return;
  // playing_ is tested again because pause() in the listener stops the run without changing run_.
  if (ended && playing_) {
    playing_ = false;
    pass_ = loops;  // marks the run finished
    unlisten();
    // Sent last, with the state settled, so the listener may call play() to start over.
    emit("ended");
  }
}

}  // namespace engine
