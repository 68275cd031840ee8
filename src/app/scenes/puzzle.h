// The puzzle board: the printed outline, the faint reference picture, the tray of shuffled
// pieces at the bottom and the play of the pieces: pulling them out of the tray, dropping them
// on a home, back into the tray, and the completion that stores the level and cheers.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/board/boardmodel.h"
#include "app/core/board/layoutfile.h"
#include "app/scenes/puzzlecreator.h"
#include "app/scenes/screenbase.h"
#include "app/util/particledesigner.h"
#include "engine/core/lifetime.h"
#include "engine/core/timers.h"
#include "engine/display/image.h"
#include "engine/input/input.h"
#include "engine/tween/tween.h"
#include "engine/widget/scrollview.h"

namespace fabula {

class StarsGenerator;
class ImageItem;

// The level of a layout file name: "layout2x2.xml" 1 ... "layout5x7.xml" 5, anything else 0.
int levelFromLayoutName(const std::string& layoutName);

// The piece shaped by its mask file (in the resource folder), baked once at the capture's
// resolution, the mask laid at one mask pixel per canvas unit. Without a usable mask (one
// console line) the piece stays rectangular.
engine::ImagePtr maskedPiece(const engine::ImagePtr& piece, const std::string& maskFile);

// A piece on the screen: its picture and where it is drawn; whether it is placed is the
// board model's.
struct Piece {
  engine::ImagePtr image;
  int pId = 0;
  bool pInScroll = true;
  double pRealWidth = 0, pRealHeight = 0;
  engine::TweenHandle trayTween = 0;
};
using PiecePtr = std::shared_ptr<Piece>;

class PuzzleScene : public ScreenBase {
 public:
  // Touch thresholds: a sideways move beyond this scrolls the tray; a vertical one beyond
  // kPullDistance (with the sideways one within kScrollDistance) pulls the piece out.
  static constexpr float kScrollDistance = 15;
  static constexpr float kPullDistance = 3;
  static constexpr double kSnapTime = 300, kTrayTime = 400, kReferenceTime = 300;
  static constexpr double kReferenceAlpha = 0.4, kOutlineAlpha = 0.5;
  static constexpr float kTrayLeftPadding = 20, kTrayRightPadding = 100;
  static constexpr double kTrayScrollTime = 300;  // the tray's animated scroll
  static constexpr const char* kSnapTag = "jigsawpuzzletranslation";
  // The least room between the top buttons and the screen's edge, content units.
  static constexpr float kButtonMargin = 12;

  PuzzleScene();
  ~PuzzleScene() override;

  void create(const engine::SceneParams& params) override;
  void show(engine::Phase phase, const engine::SceneParams& params) override;
  void hide(engine::Phase phase) override;
  void destroy() override;

  void nextPuzzle();
  void nextPuzzleStep2();
  void onRightButton();
  void onLeftButton();
  void onReferenceButton();
  void toggleReference();
  void onBackButton();
  void onRestartButton();
  void onBookButton();
  // The piece let go where it is on the board: it snaps to a home within reach or stays.
  void checkSnapPoints(int pieceId);
  bool checkComplete();
  // Every piece is placed but the last snap has not ended: the board's buttons wait until the
  // finish popup is up.
  bool lastPieceSettling() const;

  // Where things are, for tests and the harness: canvas coordinates (what the harness's
  // touches take) of each piece's centre and of its home, piece order.
  struct PieceView {
    int pId = 0;
    engine::Point position;  // the piece's centre now
    engine::Point home;      // its snap point
    bool inTray = false, placed = false;
    bool visibleInTray = false;  // in the tray and inside its visible window
    int snapPoint = 0;           // the home it stands on, 0 for none
    engine::Point local;         // its centre in its parent: the board or the tray's content
    engine::Point boardHome;     // its home in board coordinates
    float width = 0, scale = 1;  // its picture's width and its present scale
  };
  std::vector<PieceView> testPieces() const;
  // The pieces in the tray by slot, left first.
  std::vector<int> trayOrder() const;
  // Puts a piece loose on the board at a board position, as if it had been pulled out (and
  // never placed).
  void testPutLoose(int pieceId, double x, double y);
  // An item of the screen's description, or null.
  SceneItemPtr screenItem(const std::string& id) const { return item(id); }
  float trayScrollX() const;
  bool inputBlocked() const { return pInputBlocked; }
  const std::string& orientation() const { return pOrientation; }
  const engine::DisplayObject* reference() const { return pReference.get(); }
  const engine::DisplayObject* referenceButton() const { return pReferenceButtonGroup.get(); }
  const engine::Emitter* emitter() const { return pEmitter.get(); }
  const engine::DisplayObject* tray() const { return pTray.get(); }
  double slotPitch() const { return pSlotPitch; }
  double trayScale() const { return pTrayScale; }
  // The rules' state: homes, homes taken, pieces placed.
  const BoardModel& model() const { return pBoard; }

 private:
  void preparePuzzle();
  std::vector<PiecePtr> getSortedScrollItems() const;
  void sortScrollView();
  bool onPieceTouch(const PiecePtr& piece, const engine::TouchEvent& event);
  bool onPieceTap(const PiecePtr& piece, const engine::TouchEvent& event);
  bool overlapScrollView(const Piece& piece) const;
  void checkSnapPoints(const PiecePtr& piece);

  std::string pPuzzleId = "1";
  std::string pLayoutName = "layout4x4.xml";
  int pLevel = 3;
  PieceList pPieceImages;
  std::shared_ptr<StarsGenerator> pStars;
  engine::GroupPtr pBoardGroup;
  engine::ObjectPtr pBoxOverlay;
  LayoutFilePtr pLayout;
  bool pHasPuzzle = false;
  engine::Rect pTrayRect;  // board coordinates
  double pTrayScale = 0.25, pSlotPitch = 120;
  engine::ScrollViewPtr pTray;
  std::vector<PiecePtr> pPiecesList;  // piece 1 first
  BoardModel pBoard;
  std::shared_ptr<ImageItem> pOutline;
  engine::ImagePtr pReference;
  bool pReferenceShown = false;
  engine::GroupPtr pReferenceButtonGroup;
  ParticleEmitterPtr pEmitter;
  bool pInputBlocked = true;
  std::string pOrientation = "vertical";

  struct TouchState {
    float offsetX = 0, offsetY = 0;
  };
  engine::Point toBoard(float contentX, float contentY) const;
  void startTrayTween(const PiecePtr& piece, int slot);
  void cancelTrayTweens();
  void leaveTray(const PiecePtr& piece, const engine::TouchEvent& event);
  void returnToTray(const PiecePtr& piece);
  void scrollTrayTo(float x, bool animated);
  std::optional<std::string> taleSceneId() const;

  TouchState pTouch;
  engine::ListenerHandle pKeyListener = 0;
  engine::TimerHandle pTurnTimer = 0;
  engine::LifetimeToken pLifetime;
};

}  // namespace fabula
