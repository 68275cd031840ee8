// Display configuration; see displayconfig.h.
#include "engine/runtime/displayconfig.h"

#include <algorithm>

#include "engine/runtime/runtime.h"

namespace engine {
namespace {
// Ceiling of a / b for positive whole numbers, without floating-point surprises at the edges.
long ceilDiv(long a, long b) { return (a + b - 1) / b; }
}  // namespace

DisplayConfig DisplayConfig::forDevice(int w, int h, const DisplayDesign& design) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  DisplayConfig c;
  c.design = design;
  // h / w compared with the design's ratio in whole numbers (10·h against 17·w), so a device
  // of exactly that shape is exact.
  const long byRatioH = static_cast<long>(design.tallWidth) * h;
  const long byRatioW = static_cast<long>(design.tallHeight) * w;
  c.contentWidth =
      byRatioH > byRatioW ? design.width : static_cast<int>(ceilDiv(long{design.height} * w, h));
  c.contentHeight =
      byRatioH < byRatioW ? design.height : static_cast<int>(ceilDiv(long{design.width} * h, w));
  return c.fittedTo(w, h);
}

DisplayConfig DisplayConfig::fittedTo(int w, int h) const {
  DisplayConfig c = *this;
  c.pixelWidth = std::max(w, 1);
  c.pixelHeight = std::max(h, 1);
  c.pixelScale = std::min(static_cast<float>(c.pixelWidth) / contentWidth,
                          static_cast<float>(c.pixelHeight) / contentHeight);
  c.actualContentWidth = c.pixelWidth / c.pixelScale;
  c.actualContentHeight = c.pixelHeight / c.pixelScale;
  c.screenOriginX = (contentWidth - c.actualContentWidth) / 2;
  c.screenOriginY = (contentHeight - c.actualContentHeight) / 2;
  return c;
}

Point DisplayConfig::pixelToContent(float px, float py) const {
  return {screenOriginX + px / pixelScale, screenOriginY + py / pixelScale};
}

Point DisplayConfig::contentToPixel(float cx, float cy) const {
  return {(cx - screenOriginX) * pixelScale, (cy - screenOriginY) * pixelScale};
}

Point DisplayConfig::canvasToContent(float x, float y) const {
  // The canvas centred on the visible area, which starts at the screen origin: in a window
  // shaped unlike the device that origin lies far from 0, and leaving it out pushes every
  // screen sideways (or up and down) by as much.
  return {screenOriginX + (actualContentWidth - design.canvasWidth) / 2 + x,
          screenOriginY + (actualContentHeight - design.canvasHeight) / 2 + y};
}

Rect DisplayConfig::visibleArea() const {
  return {screenOriginX, screenOriginY, screenOriginX + actualContentWidth,
          screenOriginY + actualContentHeight};
}

DisplayConfig& displayConfig() {
  static DisplayConfig c;
  return c;
}

void applyDisplayConfig(const DisplayConfig& next) {
  DisplayConfig& c = displayConfig();
  const bool changed = c.contentWidth != next.contentWidth ||
                       c.contentHeight != next.contentHeight || c.pixelWidth != next.pixelWidth ||
                       c.pixelHeight != next.pixelHeight || c.pixelScale != next.pixelScale;
  c = next;
  if (changed) runtime().events().dispatchEvent(Event(kResizeEvent));
}

}  // namespace engine
