// The tale scene view: one tale scene as a background with a star field, the scene's own
// layers and a bar of buttons. Swipes turn its pages and, past the first or last page, move
// to the previous or next tale scene; its trigger engine makes the scene's items interactive.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/booksystem/triggersinterface.h"
#include "app/scenes/scenenames.h"
#include "engine/core/events.h"
#include "engine/core/lifetime.h"
#include "engine/display/object.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"

namespace fabula {

class XmlNode;
class SceneLayer;
class SceneItem;
class TriggersManager;
class PagesManager;
class StarsGenerator;

// The swipe rule: the average finger movement per frame over the last frames decides.
// Returns the page-change velocity (positive: forwards), or nothing for a release that
// changes nothing.
std::optional<double> swipeVelocity(const std::deque<double>& speedHistory);

// Tilt offsets from the device's gravity: the y gravity drives the horizontal offset.
struct TiltOffsets {
  double x = 0, y = 0;
};
TiltOffsets tiltOffsets(double padding, double xGravity, double yGravity);

class BookScene : public engine::Scene, public PageTurner {
 public:
  static constexpr const char* kSceneName = scenename::kBookScene;
  static constexpr const char* kViewId = "mainScene";
  static constexpr int kSpeedHistory = 10;
  static constexpr double kSwipeThreshold = 10;  // units per frame
  static constexpr double kSwipeFactor = 20;
  static constexpr double kMinPageSpeed = 1400;  // units per second
  static constexpr double kButtonFadeMs = 300;
  static constexpr double kPuzzleFadeMs = 200;
  static constexpr float kButtonMargin = 12;  // units between a bar button and the screen's edge

  BookScene();
  ~BookScene() override;

  void create(const engine::SceneParams& params) override;
  void show(engine::Phase phase, const engine::SceneParams& params) override;
  void hide(engine::Phase phase) override;
  void destroy() override;

  void buildScene(const XmlNode& scene);
  bool onTouchScene(const engine::TouchEvent& event);
  void changePage(double velocity, bool allowLeaveScene) override;
  void moveScene(double distance);
  void onAccelerometer(double xGravity, double yGravity);
  void makePuzzle();
  // Ends the narration: the reader has gone past the last tale scene.
  void stop();

  // What tests and the app may look at.
  TriggersManager* triggers() const { return pTriggersManager.get(); }
  PagesManager* pages() const { return pPagesManager.get(); }
  const std::vector<std::shared_ptr<SceneLayer>>& layers() const { return pLayers; }
  double scroll() const { return pScroll; }
  double acceleration() const { return pAcceleration; }
  bool swipeAttached() const { return pTouchHandle != 0; }
  bool stepRunning() const { return pFrameHandle != 0; }

  engine::GroupPtr pDisplayGroup;
  std::string pId = kViewId;

 private:
  std::shared_ptr<SceneLayer> buildLayer(const std::string& file, const std::string& resourcesPath);
  void attachButtons();
  void attachSwipe();
  void detachSwipe();
  void startStep();
  void stopStep();
  void onFrame();
  void endPageMovement();
  void leaveScene();
  void goHome();
  void tearDown();

  std::shared_ptr<SceneItem> pSelfItem;  // the view as a trigger source and target
  std::unique_ptr<TriggersManager> pTriggersManager;
  std::unique_ptr<PagesManager> pPagesManager;
  std::vector<std::shared_ptr<SceneLayer>> pLayers;
  std::unique_ptr<StarsGenerator> pStars;
  std::vector<engine::ObjectPtr> pButtons;
  std::string pSceneId;

  // Movement.
  double pScroll = 0, pAcceleration = 0, pCurrentSpeed = 0;
  std::deque<double> pSpeedHistory;
  double pOldFingerPosition = 0, pFingerPosition = 0, pSpeedSum = 0;
  double pX0 = 0, pU = 0, pX1 = 0, pInitialTime = 0;
  bool pFocused = false;
  // Tilt.
  double pXOffset = 0, pYOffset = 0, pPadding = 0;
  bool pEnabled = false;

  engine::ObjectListenerHandle pTouchHandle = 0;
  engine::ListenerHandle pFrameHandle = 0, pKeyHandle = 0;
  engine::LifetimeToken pLifetime;
};

}  // namespace fabula
