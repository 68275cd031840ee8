// The shape every popup of the app shares: a dark backdrop that swallows touches, the panel
// built from its description file dropping in from above, and the mascot figure sliding in
// beside it; on leaving both rise out of sight, once, before the overlay goes.
// A popup derives from PopupPanel, names its file and figure, and adds its own controls.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/core/booksystem/sceneitem.h"
#include "app/scenes/screenbase.h"
#include "engine/core/events.h"
#include "engine/display/object.h"
#include "engine/display/shapes.h"
#include "engine/scene/params.h"
#include "engine/scene/scene.h"

namespace fabula {

struct PopupPanelOptions {
  // Description file and the folder prefix its items name, in the resource folder.
  std::string descriptionFile;
  std::string resourcesPath = "resource/common/";
  // The item moved out of the layer to slide in beside the panel.
  std::string figureId = "dragonpopup";
  // An animated figure plays "okdelayed" once it has arrived and "idle" when the exit starts
  // (see figureArrived / figureLeaving).
  bool animatedFigure = false;
  // Whether the scene parameter `orientation` = "horizontal" turns the panel for a sideways device.
  bool acceptsHorizontal = true;
  // False: the layer and the figure go straight into the overlay's view (no popup group).
  bool usePopupGroup = true;
};

class PopupPanel : public ScreenBase {
 public:
  // The entrance and exit timings, ms, and the distances, design units.
  static constexpr double kDropTime = 1000;
  static constexpr double kFigureDelay = 200;
  static constexpr double kFigureTime = 500;
  static constexpr double kExitTime = 500;
  static constexpr double kCloseFadeTime = 300;
  static constexpr double kOffscreenY = -1000;
  static constexpr double kFigureStartX = -200, kFigureStartY = 200;
  static constexpr double kBackdropAlpha = 0.8;
  // Turned for a sideways device, the group goes to this canvas point.
  static constexpr float kTurnedX = 1150, kTurnedY = 200;
  // The least room between what a popup shows and the screen's edge, content units.
  static constexpr double kScreenMargin = 32;

  explicit PopupPanel(PopupPanelOptions options);
  ~PopupPanel() override;

  // Builds backdrop, popup group, layer and figure, then calls buildControls. Subclasses add
  // their controls there, not here.
  void create(const engine::SceneParams& params) final;
  // Will: removes the previous scene; did: the entrance tweens.
  void show(engine::Phase phase, const engine::SceneParams& params) override;
  // The scene manager's hide: runs the exit unless it already began.
  void hide(engine::Phase phase) override;
  void destroy() override;

  // The exit, run once: a second call while (or after) leaving does nothing and returns false.
  // `after` runs when the panel has risen out of sight.
  bool hide(std::function<void()> after);
  // The close button's way out: the exit, then the overlay fades away over 300 ms.
  bool close();

  bool isHiding() const { return pHiding; }
  // "vertical" or "horizontal".
  const std::string& orientation() const { return pOrientation; }
  // Null when the description file was missing.
  const std::shared_ptr<SceneLayer>& sceneLayer() const { return pSceneLayer; }
  // The group that holds layer and figure (the view itself for panels without one).
  const engine::GroupPtr& popupGroup() const { return pPopupGroup; }
  const engine::ObjectPtr& figure() const { return pFigure; }
  double finalX() const { return pFinalX; }
  double finalY() const { return pFinalY; }
  // Where the layer comes to rest (its x stays where the layer put it).
  double layerRestY() const { return pLayerRestY; }

 protected:
  // The panel's own controls; called at the end of create, also when the file was missing
  // (sceneLayer() is then null).
  virtual void buildControls(const engine::SceneParams& params) {}
  // Animated figures: start "okdelayed" once the slide has ended / switch to "idle" when the
  // exit begins. The defaults do this for an AnimationItem figure.
  virtual void figureArrived();
  virtual void figureLeaving();
  // Called once when the exit begins, before the panel starts to rise.
  virtual void exitBegins() {}
  // ScreenBase::onTap for the panel's controls. An exit a control begins must lead somewhere:
  // should its way on not take the overlay away, the overlay is hidden.
  bool onTap(const std::string& id, std::function<void()> handler);

  // item(id) comes from ScreenBase; pSceneLayer is null when the file was missing.
  PopupPanelOptions pOptions;
  std::shared_ptr<engine::Rectangle> pBackdrop;
  engine::GroupPtr pPopupGroup;
  engine::ObjectPtr pFigure;
  SceneItemPtr pFigureItem;
  double pFinalX = 0, pFinalY = 0;
  double pLayerRestY = 0;
  // The box of panel, controls and figure at rest, in the popup group's coordinates.
  engine::Rect pComposition;
  bool pHiding = false;
  std::string pOrientation = "vertical";

 private:
  // The backdrop over the whole visible area.
  void coverScreen();
  // The popup group where it fits the screen (see popupplacement.h).
  void placePopupGroup();
  // The back key presses the close button (or closes a panel that has none).
  void listenForBackKey();
  bool onBackKey();
  // After an exit, makes sure something took the overlay away; otherwise hides it, so a
  // failed way on never leaves a backdrop that nothing can close.
  void closeIfStranded();
  engine::ListenerHandle pBackKeyListener = 0;
  bool pInControl = false;  // a control's tap handler is running
};

// The visible area's size in content units.
double visibleWidth();
double visibleHeight();

}  // namespace fabula
