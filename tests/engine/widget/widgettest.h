// What the widget tests share: a fresh runtime and input root per test, frames on the virtual
// clock, a finger that moves one step per frame, and pixels read back from the software surface.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/runtime/runtime.h"

namespace widgettest {

struct Pixel {
  int r, g, b, a;
};

inline Pixel at(engine::Renderer& r, int x, int y) {
  const auto one = r.readPixels({x, y, 1, 1});
  const uint32_t v = one.empty() ? 0 : one[0];
  return {int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255), int(v >> 24)};
}
inline bool isRed(Pixel p) { return p.r > 200 && p.g < 60 && p.b < 60; }
inline bool isGreen(Pixel p) { return p.g > 200 && p.r < 60 && p.b < 60; }
inline bool isBlue(Pixel p) { return p.b > 200 && p.r < 60 && p.g < 60; }
inline bool isBlack(Pixel p) { return p.r < 30 && p.g < 30 && p.b < 30; }

inline std::shared_ptr<engine::Rectangle> box(float x, float y, float w, float h, engine::Color c) {
  auto b = engine::Rectangle::create(w, h);
  b->setAnchor(0, 0);
  b->setPosition(x, y);
  b->setFillColor(c);
  return b;
}

class WidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::resetRuntime();
    engine::input().reset();
    root = engine::Group::create();
    engine::input().setRoot(root);
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    engine::setLogSink(nullptr);
    engine::input().reset();
    engine::input().setRoot(nullptr);
    root.reset();
    engine::resetRuntime();
  }
  void frames(int n = 1) {
    for (int i = 0; i < n; ++i) engine::runtime().advanceFrame();
  }
  double now() const { return engine::runtime().clock().nowMs(); }
  void down(float x, float y, int id = 0) {
    engine::input().touch(engine::TouchPhase::Began, x, y, id);
  }
  void move(float x, float y, int id = 0) {
    engine::input().touch(engine::TouchPhase::Moved, x, y, id);
  }
  void up(float x, float y, int id = 0) {
    engine::input().touch(engine::TouchPhase::Ended, x, y, id);
  }
  // Began at the first point, `steps` moves one frame apart ending at the second; lifted
  // on the frame after the last move unless told not to.
  void drag(float x1, float y1, float x2, float y2, int steps, bool lift = true) {
    down(x1, y1);
    for (int i = 1; i <= steps; ++i) {
      frames();
      const float f = float(i) / steps;
      move(x1 + (x2 - x1) * f, y1 + (y2 - y1) * f);
    }
    if (lift) {
      frames();
      up(x2, y2);
    }
  }

  engine::GroupPtr root;
  std::vector<std::string> lines;
};

}  // namespace widgettest
