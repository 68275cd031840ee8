// Display configuration: the logical content size chosen from the device's pixel size,
// the letterbox fit of that content into the output, the visible area and the pixel scale.
// Content coordinates are what every object uses; the visible area may reach past 0..W.
#pragma once

#include "engine/display/object.h"

namespace engine {

// What the app designs its screens for, given by the app at start. The defaults are for tests
// and fuzz targets that build engine parts without the app.
struct DisplayDesign {
  // The fixed design canvas that screens are laid out in, centred in the visible area.
  float canvasWidth = 960, canvasHeight = 1332;
  // The content size from the device's shape: a device taller than tallHeight : tallWidth
  // keeps `width` units across and grows downward; a wider one keeps `height` units down and
  // grows sideways.
  int width = 750, height = 1280;
  int tallHeight = 17, tallWidth = 10;
};

struct DisplayConfig {
  DisplayDesign design;
  int contentWidth = 750, contentHeight = 1334;
  // The output's pixels (a window or the simulated device).
  int pixelWidth = 750, pixelHeight = 1334;
  // The visible area in content coordinates: top-left corner and size.
  float screenOriginX = 0, screenOriginY = 0;
  float actualContentWidth = 750, actualContentHeight = 1334;
  // Output pixels per content unit (uniform: letterbox).
  float pixelScale = 1;

  // The y of the visible area's top edge in content coordinates (0 or a small negative number).
  float yOffset() const { return (contentHeight - actualContentHeight) / 2; }

  // Content size from the device's own shape by the design's rule, fitted to that same device.
  static DisplayConfig forDevice(int pixelWidth, int pixelHeight, const DisplayDesign& design = {});
  // The same content size fitted into another output (a resized window).
  DisplayConfig fittedTo(int pixelWidth, int pixelHeight) const;

  Point pixelToContent(float px, float py) const;
  Point contentToPixel(float cx, float cy) const;
  // Design-canvas units → content coordinates (the canvas is centred in the visible area).
  Point canvasToContent(float x, float y) const;
  // The visible area in content coordinates.
  Rect visibleArea() const;
  // The device's own screen in content coordinates (0, 0, content width, content height); in a
  // window shaped otherwise the visible area reaches past it.
  Rect contentArea() const {
    return {0, 0, static_cast<float>(contentWidth), static_cast<float>(contentHeight)};
  }
};

// The configuration in force (set by the app loop or the harness).
DisplayConfig& displayConfig();

// Sent on the runtime's events when the configuration in force changes (a resized window,
// full screen on or off), so what was laid out for the old visible area can follow.
inline constexpr const char* kResizeEvent = "resize";
// Puts a configuration in force and sends kResizeEvent when it differs from the last one.
void applyDisplayConfig(const DisplayConfig& next);

}  // namespace engine
