// The scene browser: an overlay over the tale view with a darkened screen and one strip of
// thumbnails of the listed tale scenes, dragged and flicked sideways. A tap on a thumbnail
// opens its tale scene; any tap closes the browser. The movement rules live in StripMotion.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/booksystem/scenes/browsermotion.h"
#include "app/scenes/scenenames.h"
#include "engine/core/events.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"

namespace fabula {

class Browser : public engine::Scene {
 public:
  static constexpr const char* kSceneName = scenename::kBrowser;
  static constexpr float kBackdropWidth = 1400;
  static constexpr float kBackdropAlpha = 0.7f;
  static constexpr float kThumbnailWidth = 181;
  static constexpr float kThumbnailHeight = 258;
  // Thumbnails stand this far above the canvas centre.
  static constexpr float kThumbnailRise = 400;

  struct Thumbnail {
    std::string id;
    engine::ImagePtr displayObject;
  };

  void create(const engine::SceneParams& params) override;
  void show(engine::Phase phase, const engine::SceneParams& params) override;
  void hide(engine::Phase phase) override {}
  void destroy() override;

  // Touches on the strip; never consumed, the backdrop below takes them.
  bool onTouchScene(const engine::TouchEvent& event);
  // Opens that tale scene unless it is the one being read; the tap goes on to the backdrop.
  void onItemTap(const std::string& id);
  // Moves the strip left by d and refreshes the thumbnails' size and fade.
  void move(double d);
  // The per-frame step.
  void step();

  // What tests may look at.
  const std::vector<Thumbnail>& thumbnails() const { return pThumbnails; }
  const StripMotion& motion() const { return pMotion; }
  const engine::GroupPtr& strip() const { return pStrip; }
  int currentNumber() const { return pCurrentNumber; }

 private:
  void makeBackdrop();
  void makeStrip();
  void layout();
  void close();

  std::shared_ptr<engine::Rectangle> pBackdrop;
  engine::GroupPtr pStrip;
  std::vector<Thumbnail> pThumbnails;
  StripMotion pMotion;
  int pCurrentNumber = 1;
  float pOffsetX = 0;
  engine::ListenerHandle pFrameListener = 0;
  std::optional<int> pTouchId;
  bool pClosing = false;
};

}  // namespace fabula
