// Which device pixels changed since the last drawing. One walk over the visible tree, in
// drawing order, compares each object's device matrix and box, look, effective alpha, clip and
// place in the order with what they were at the previous walk; a change counts the old and the
// new box, an object no longer drawn its old box. A picture drawn as one unturned copy by a
// renderer that places copies at whole pixels counts as moved only when its truncated place or
// size changes, and as faded only when its alpha byte does. The areas are merged into a few
// rectangles. What to draw there is the renderer's business.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/display/object.h"
#include "engine/render/copyplace.h"
#include "engine/render/pixelrect.h"

namespace engine {

class DamageTracker {
 public:
  using Matrix = DisplayObject::Matrix;
  // Past this many rectangles they are merged further; past this share of the output the
  // whole output is redrawn in one go.
  static constexpr size_t kMaxRects = 8;
  static constexpr double kFullShare = 0.6;

  // Walks `root` as the renderer draws it (`view`: content → device pixels) on an output of
  // w × h pixels; returns the areas that changed since the previous walk. The first walk, and
  // the first after reset() or a change of output size, returns the whole output.
  const std::vector<PixelRect>& update(const DisplayObject& root, const Matrix& view, int w, int h);
  void reset() { full_ = true; }
  // The renderer places and sizes copies at whole pixels (the software one): an unturned copy
  // that moves or grows by less than a pixel draws nothing new.
  void setWholePixelCopies(bool v) { wholePixelCopies_ = v; }
  // Where the object (a group: its subtree) drew at the last walk; nothing when it did not.
  const PixelRect* boxOf(const DisplayObject& o) const;

  // Rectangles merged where drawing them together costs about as much as apart.
  static std::vector<PixelRect> merge(std::vector<PixelRect> rects, int w, int h);

 private:
  struct Seen {
    PixelRect box, clip;
    Rect exact;     // the device box before rounding and clipping
    Matrix matrix;  // content → device, for everything but copies
    uint64_t look = 0, stack = 0;
    float alpha = 0;
    bool group = false;
    uint64_t walk = 0;
    bool copy = false;  // drawn as one unturned copy at whole pixels, at `place`
    CopyPlace place;
  };
  PixelRect visit(const DisplayObject& o, const Matrix& parent, float parentAlpha,
                  const PixelRect& clip);
  void add(const PixelRect& r);

  // By object: what the latest walk saw (`walk` tells which walk that was).
  std::unordered_map<uint64_t, Seen> last_;
  uint64_t walk_ = 0;
  std::vector<PixelRect> raw_, out_;
  bool full_ = true;
  bool wholePixelCopies_ = false;
  int w_ = 0, h_ = 0;
};

}  // namespace engine
