// The puzzle board and the play of its pieces; see puzzle.h.
#include "app/scenes/puzzle.h"

#include <algorithm>
#include <cmath>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/codeanimationmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/sceneitems/imageitem.h"
#include "app/core/userdata/puzzlesdata.h"
#include "app/globals.h"
#include "app/scenes/popuppanel.h"
#include "app/scenes/scenenames.h"
#include "app/scenes/screenedge.h"
#include "app/scenes/starsgenerator.h"
#include "app/scenes/talelink.h"
#include "app/util/boundednumber.h"
#include "app/util/localize.h"
#include "app/util/tablehelper.h"
#include "app/util/xmlparser.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/display/mask.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/ease.h"

namespace fabula {
namespace {

// Piece scale at which a captured image shows its full canvas size: captures already
// carry their device density, so one canvas unit per unit.
constexpr float kFullScale = 1;

}  // namespace

// The piece shaped by its mask, baked once at the capture's resolution with the mask laid
// at one mask pixel per canvas unit. Without a usable mask the piece stays rectangular.
engine::ImagePtr maskedPiece(const engine::ImagePtr& piece, const std::string& maskFile) {
  // Each way this can fail hands back the piece it was given, so the caller gets an image to show
  // whenever it passed one in. The shaped copy keeps the piece's width and height, so its size on
  // the board does not change.
  const auto& picture = piece->texture();
  if (!picture) return piece;
  auto mask = engine::Mask::load(engine::folders().path(engine::Folder::Resource, maskFile));
  if (!mask) return piece;
  auto shaped = engine::applyMask(*picture, *mask, piece->width(), piece->height());
  return shaped ? engine::Image::fromTexture(shaped, piece->width(), piece->height()) : piece;
}

// Levels run from 1 for the 2x2 layout to 5 for the 5x7 one. An unknown name gives 0, which cannot
// beat the default best of 0 in checkComplete, so such a board stores no level and earns no stars.
int levelFromLayoutName(const std::string& name) {
  static const char* const kNames[] = {"layout2x2.xml", "layout3x3.xml", "layout4x4.xml",
                                       "layout4x6.xml", "layout5x7.xml"};
  for (int i = 0; i < 5; ++i)
    if (name == kNames[i]) return i + 1;
  return 0;
}

PuzzleScene::PuzzleScene() = default;
PuzzleScene::~PuzzleScene() = default;

// Until create has made the board group, the point comes back unchanged in content coordinates.
engine::Point PuzzleScene::toBoard(float cx, float cy) const {
  return pBoardGroup ? pBoardGroup->contentToLocal(cx, cy) : engine::Point{cx, cy};
}

// Reads the parameters and sets up scenery, board group, buttons and key listener. The pieces are
// not laid out here: show does that through nextPuzzle, which relies on the board group and layout
// prepared in this method.
void PuzzleScene::create(const engine::SceneParams& params) {
  pLayoutName = params.get<std::string>("layout", "layout4x4.xml");
  pPuzzleId = params.has("puzzleId") ? params.text("puzzleId") : "1";
  // The pointer form of any_cast gives null for a value of another type instead of throwing, so a
  // wrong parameter just leaves the member as it was.
  if (auto* any = params.find("pieces")) {
    if (auto* list = std::any_cast<PieceList>(any)) pPieceImages = *list;
  }
  // The cutter hands on the layout it cut by; read here only when the board opens on its own.
  if (auto* any = params.find("layoutFile")) {
    if (auto* file = std::any_cast<LayoutFilePtr>(any)) pLayout = *file;
  }
  pLevel = levelFromLayoutName(pLayoutName);

  const bool built = buildFromFile("resource/puzzle/puzzlescreen.xml", "resource/puzzle/");

  // Stars and background live in the scene layer, so they are touched only when the description
  // file was built.
  if (built) {
    pStars = std::make_shared<StarsGenerator>(0, 100, 960, 220);
    pSceneLayer->pDisplayGroup->insert(pStars->pDisplayGroup);
    pStars->pDisplayGroup->toBack();
    // Sent back after the stars, so the background ends up beneath them; in the other order it
    // would cover them.
    if (auto bg = item("background"); bg && bg->pDisplayGroup) bg->pDisplayGroup->toBack();
    pStars->start();
  }
  if (gCodeAnimationsManager) {
    gCodeAnimationsManager->init();
    for (int i = 1; i <= 7; ++i)
      if (auto cloud = item("cloud" + std::to_string(i)); cloud && cloud->pDisplayGroup)
        gCodeAnimationsManager->addAnimation(cloud->pDisplayGroup, "float",
                                             std::vector<double>{1, 1, 1, 2});
  }

  pBoardGroup = engine::Group::create();
  pBoardGroup->name = "board";
  // The board's origin is laid on the canvas origin, so the layout's coordinates can be given to
  // its children as they are. With the canvas origin at content (20, 0) and the view unmoved, a
  // home at (100, 50) shows at content (120, 50).
  const engine::Point offset = engine::displayConfig().canvasToContent(0, 0);
  pBoardGroup->setPosition(offset.x, offset.y);
  view->insert(pBoardGroup);
  if (auto overlay = item("puzzleboxoverlay"); overlay && overlay->pDisplayGroup) {
    // The overlay moves out of the layer into the board group so that it can be raised above the
    // tray there. It takes no touches, or it would block the pieces lying under it.
    pBoxOverlay = overlay->pDisplayGroup;
    pBoxOverlay->setHitTestable(false);
    pBoardGroup->insert(pBoxOverlay);
  }

  // A layout handed in counts only if its name is the one asked for; otherwise the file is read
  // again, so the board does not use homes from a different grid.
  if (!pLayout || pLayout->name != pLayoutName) pLayout = readLayoutFile(pLayoutName);
  if (!pLayout)
    engine::log("[Puzzle] - Error: layout file missing or unreadable: " +
                std::string(kLayoutsPath) + pLayoutName);
  else
    preparePuzzle();

  onTap("backbutton", [this] { onBackButton(); });
  onTap("restartbutton", [this] { onRestartButton(); });
  if (auto book = item("bookbutton"); book && book->pDisplayGroup) {
    // A custom puzzle shows a picture from the temporary folder instead of a tale's page, so its
    // book button is hidden and gets no handler.
    if (pPuzzleId == "custom")
      book->pDisplayGroup->setVisible(false);
    else
      onTap("bookbutton", [this] { onBookButton(); });
  }
  for (const char* id : {"rightarrow", "leftarrow"}) {
    auto arrow = item(id);
    if (!arrow || !arrow->pDisplayGroup) continue;
    // Worked out here and captured by value, because the handler runs long after the loop variable
    // is gone.
    const bool right = std::string(id) == "rightarrow";
    arrow->pDisplayGroup->setTapHandler([this, right](const engine::TouchEvent&) {
      right ? onRightButton() : onLeftButton();
      return true;
    });
  }

  // Both looks of the button are put in one group, so a single tap handler serves them and the
  // turn for a horizontal picture moves them together. The group takes over the place of the
  // normal look.
  auto normal = item("referencebutton"), selected = item("referencebutton_sel");
  if (normal && normal->pDisplayGroup && pSceneLayer) {
    pReferenceButtonGroup = engine::Group::create();
    pReferenceButtonGroup->setAnchorChildren(true);
    pReferenceButtonGroup->setPosition(normal->pDisplayGroup->x(), normal->pDisplayGroup->y());
    pSceneLayer->pDisplayGroup->insert(pReferenceButtonGroup);
    for (const auto& part : {normal, selected}) {
      if (!part || !part->pDisplayGroup) continue;
      pReferenceButtonGroup->insert(part->pDisplayGroup);
      // The position is now relative to the new group, so zero lays the two looks exactly over
      // each other.
      part->pDisplayGroup->setPosition(0, 0);
    }
    pReferenceButtonGroup->setTapHandler([this](const engine::TouchEvent&) {
      playTapSound();
      onReferenceButton();
      return true;
    });
  }
  // The reference picture is not built yet at this point, so this call only brings the two button
  // looks in line with the flag.
  toggleReference();
  // The top buttons are drawn to the canvas's edge, which is the screen's edge on a 3:4
  // tablet (top) and on a phone (sides): keep them clear of it.
  std::vector<engine::ObjectPtr> topButtons{pReferenceButtonGroup};
  for (const char* id : {"backbutton", "restartbutton", "bookbutton"})
    if (auto button = item(id)) topButtons.push_back(button->pDisplayGroup);
  keepInsideScreen(topButtons, kButtonMargin);

  // The emitter is a child of the board, which lets checkSnapPoints place it with a home's
  // coordinates directly.
  pEmitter = newEmitter("resource/puzzle/stars.json");
  if (pEmitter) pBoardGroup->insert(pEmitter);

  // The device's back key asks the same question as the back button, so the board can be
  // left even when its description could not be read.
  auto alive = pLifetime.weak();
  pKeyListener = engine::runtime().events().addEventListener(
      "key",
      [this, alive](const engine::Event& e) {
        // The lifetime token is tested before anything of the scene is used, since the captured
        // pointer may outlive the scene.
        if (alive.expired() || e.get("keyName") != "back") return false;
        auto& scenes = engine::runtime().scenes();
        // The key is left alone while another scene is current or an overlay is open, so a popup
        // can answer it itself and a second question does not open on top.
        if (scenes.getSceneName("current") != sceneName() ||
            !scenes.getSceneName("overlay").empty())
          return false;
        playTapSound();
        onBackButton();
        return true;
      },
      pLifetime.lifetime());
}

// Sets the flag that nextPuzzle waits for. With no puzzle element, or with two, the screen still
// opens with its buttons but gets no outline, tray or pieces.
void PuzzleScene::preparePuzzle() {
  pHasPuzzle = pLayout->puzzleElements == 1;
  if (!pHasPuzzle)
    engine::log("[Puzzle] - Error: a layout needs exactly one puzzle element: " + pLayoutName);
  pTrayRect = pLayout->tray;
}

// The work is done in the Will phase only, so the board is laid out before the entrance ends and
// not a second time in Did.
void PuzzleScene::show(engine::Phase phase, const engine::SceneParams&) {
  if (phase != engine::Phase::Will) return;
  auto& scenes = engine::runtime().scenes();
  scenes.removePreviousScene();
  nextPuzzle();
}

// Builds the outline and the reference picture, then goes on to nextPuzzleStep2 for tray and
// pieces. The outline comes first because the reference takes its position from it.
void PuzzleScene::nextPuzzle() {
  if (!pHasPuzzle) return;
  const ReadingFile reading(std::string(kLayoutsPath) + pLayoutName);
  pOutline = std::make_shared<ImageItem>();
  auto outline = pOutline->build("outlines", pLayout->outline, kLayoutsPath,
                                 engine::Folder::Resource, nullptr);
  outline->setPosition(static_cast<float>(pLayout->outlineLeft),
                       static_cast<float>(pLayout->outlineTop));
  outline->setAlpha(static_cast<float>(kOutlineAlpha));
  outline->setHitTestable(false);
  pBoardGroup->insert(outline);
  const double ow = pLayout->outlineWidth, oh = pLayout->outlineHeight;

  if (pPuzzleId == "custom") {
    pReference = engine::Image::create(engine::Folder::Temporary, "custom.jpg");
    const double w = pReference->width(), h = pReference->height();
    // A picture without a size would lead to a division by zero in the scales below.
    if (w > 0 && h > 0) {
      if (h > w) {
        pReference->setScale(static_cast<float>(oh / h), static_cast<float>(oh / h));
      } else {
        // Once turned, the picture's long side runs along the outline's height, so the scale is
        // that height over the picture's width. An 800x600 picture on an outline 400 high gets
        // scale 0.5 and covers 300 by 400.
        pReference->setRotation(90);
        pReference->setScale(static_cast<float>(oh / w), static_cast<float>(oh / w));
        // From here the orientation also makes nextPuzzleStep2 turn the buttons, and it is passed
        // to the popups this scene opens so they can turn as well.
        pOrientation = "horizontal";
      }
    }
  } else {
    const std::string tale = gConfig ? gConfig->pTaleId : std::string();
    const std::string file = "library/" + tale + "/page" + pPuzzleId + ".jpg";
    // The cutter has already reported a missing illustration; the reference then stays empty.
    pReference =
        engine::fileExists(engine::folders().path(engine::Folder::Resource, file))
            ? engine::Image::create(file, static_cast<float>(ow), static_cast<float>(oh))
            : engine::Image::fromTexture(nullptr, static_cast<float>(ow), static_cast<float>(oh));
  }
  pReference->name = "reference";
  pReference->setHitTestable(false);
  pReference->setPosition(outline->x(), outline->y());
  // The picture starts out transparent; toggleReference fades it in when the player asks for it.
  pReference->setAlpha(0);
  pBoardGroup->insert(pReference);
  // The reference was inserted after the outline and would otherwise lie over its lines.
  outline->toFront();
  nextPuzzleStep2();
}

// Builds the tray, one Piece for each usable image and the BoardModel with the matching homes,
// then deals the pieces into the tray in shuffled order. Scale and slot pitch are read first
// because the steps below depend on them.
void PuzzleScene::nextPuzzleStep2() {
  pTrayScale = pLayout->trayScale;
  pSlotPitch = pLayout->slotPitch;

  engine::ScrollViewOptions o;
  o.width = pTrayRect.width();
  o.height = pTrayRect.height();
  o.verticalScrollDisabled = true;
  o.leftPadding = kTrayLeftPadding;
  o.rightPadding = kTrayRightPadding;
  o.hideScrollBar = true;
  pTray = engine::ScrollView::create(o);
  pTray->name = "tray";
  // With the anchor at the top left corner, the rectangle's minimum can serve as the position.
  pTray->setAnchor(0, 0);
  pTray->setPosition(pTrayRect.xMin, pTrayRect.yMin);
  pBoardGroup->insert(pTray);

  const int rows = pLayout->rows, columns = pLayout->columns;
  const int n = static_cast<int>(pLayout->pieces.size());
  if (n != rows * columns)
    engine::log("[Puzzle] - Error: " + pLayoutName + " has " + std::to_string(n) +
                " pieces for a " + std::to_string(columns) + "x" + std::to_string(rows) + " grid");
  if (static_cast<int>(pPieceImages.size()) < n)
    engine::log("[Puzzle] - Error: " + std::to_string(pPieceImages.size()) + " piece images for " +
                std::to_string(n) + " pieces of " + pLayoutName);
  // Pieces, homes and shuffle all go by the smaller number, so neither list is read past its end.
  // A layout of 16 pieces with 12 images gives a board of 12.
  const int count = std::min(n, static_cast<int>(pPieceImages.size()));

  std::vector<BoardModel::Home> homes;
  for (int i = 1; i <= count; ++i) {
    const LayoutPiece& layoutPiece = pLayout->pieces[static_cast<size_t>(i - 1)];
    auto piece = std::make_shared<Piece>();
    // The cutter has shaped the pieces by their masks already.
    piece->image = pPieceImages[static_cast<size_t>(i - 1)];
    piece->image->name = "piece" + std::to_string(i);
    piece->image->setScale(static_cast<float>(pTrayScale * kFullScale),
                           static_cast<float>(pTrayScale * kFullScale));
    // Ids start at 1, and the piece with id i sits at index i - 1 in pPiecesList as well as in the
    // list of homes. The dealing loop below and testPieces rely on this.
    piece->pId = i;
    // The box that decides "dropped over the tray" is sized in canvas units: in device pixels it
    // grows with the screen's density, and on a large tablet it reaches the tray from a home.
    piece->pRealWidth = piece->image->width() / std::max(columns, 1);
    // The image's size is divided by the grid: an image 240 high on a board of 4 rows counts as 60
    // high.
    piece->pRealHeight = piece->image->height() / std::max(rows, 1);
    // The piece owns its image and the image holds the handlers, so a shared pointer in them would
    // form a cycle that keeps both alive.
    std::weak_ptr<Piece> weak = piece;
    piece->image->setTouchHandler([this, weak](const engine::TouchEvent& e) {
      auto p = weak.lock();
      return p ? onPieceTouch(p, e) : false;
    });
    piece->image->setTapHandler([this, weak](const engine::TouchEvent& e) {
      auto p = weak.lock();
      return p ? onPieceTap(p, e) : false;
    });
    pTray->insert(piece->image);
    pPiecesList.push_back(piece);
    homes.push_back({layoutPiece.homeX, layoutPiece.homeY, i});
  }
  pBoard = BoardModel(std::move(homes), count);

  const std::vector<int> order = th ? th->unsortedTable(count) : TableHelper().unsortedTable(count);
  for (int k = 1; k <= static_cast<int>(order.size()); ++k) {
    // The list says which piece goes into slot k. A slot's middle lies half a pitch in: with a
    // pitch of 120, slot 3 is at 2 * 120 + 60 = 300.
    const int p = order[k - 1];
    // A number outside 1 to count is skipped, as it would index past the piece list.
    if (p < 1 || p > count) continue;
    pPiecesList[p - 1]->image->setPosition(
        static_cast<float>((k - 1) * pSlotPitch + pSlotPitch / 2), pTrayRect.height() / 2);
  }
  // The tray was inserted after the overlay and would cover it without this.
  if (pBoxOverlay) pBoxOverlay->toFront();
  // Touches and checkComplete both look at this flag first, so it is cleared only once pieces and
  // board model are in place.
  pInputBlocked = false;

  if (pOrientation == "horizontal") {
    auto alive = pLifetime.weak();
    pTurnTimer = engine::runtime().timers().performWithDelay(
        500,
        [this, alive](const engine::TimerEvent&) {
          if (alive.expired()) return;
          // The timer runs once; with its handle cleared, destroy does not try to cancel it after
          // it has fired.
          pTurnTimer = 0;
          std::vector<engine::ObjectPtr> turning{pReferenceButtonGroup};
          for (const char* id : {"backbutton", "restartbutton"})
            if (auto it = item(id)) turning.push_back(it->pDisplayGroup);
          for (const auto& object : turning) {
            // The reference button group is missing when the description lacked the button, so the
            // list may hold a null.
            if (!object) continue;
            engine::TweenProps props;
            props.rotation = 90;
            engine::TweenOptions opts;
            opts.time = 1000;
            opts.ease = engine::ease::outBounce;
            engine::runtime().tweens().to(object, props, opts);
          }
        },
        1, pLifetime.lifetime());
  }
}

// A piece belongs to the tray when its image's parent is the tray's content, whatever pInScroll
// says; returnToTray counts on this by sorting before it sets the flag. The order comes from the
// images' x alone, so a piece dropped between two others is sorted in between them.
std::vector<PiecePtr> PuzzleScene::getSortedScrollItems() const {
  std::vector<PiecePtr> items;
  if (!pTray) return items;
  const engine::Group* content = pTray->content().get();
  for (const auto& p : pPiecesList)
    if (p->image->parent() == content) items.push_back(p);
  std::stable_sort(items.begin(), items.end(), [](const PiecePtr& a, const PiecePtr& b) {
    return a->image->x() < b->image->x();
  });
  return items;
}

// Slots count from 1. The scale is tweened along with the place because a piece coming back from
// the board is still at full size.
void PuzzleScene::startTrayTween(const PiecePtr& piece, int slot) {
  engine::TweenProps props;
  props.x = (slot - 1) * pSlotPitch + pSlotPitch / 2;
  props.y = pTrayRect.height() / 2;
  props.xScale = pTrayScale * kFullScale;
  props.yScale = pTrayScale * kFullScale;
  engine::TweenOptions opts;
  opts.time = kTrayTime;
  opts.ease = engine::ease::outQuad;
  opts.tag = "transitionpiece" + std::to_string(slot);
  std::weak_ptr<Piece> weak = piece;
  // Clearing the handle marks the piece as settled, so the next sort may move it again. The weak
  // pointer lets the piece go while its tween is running.
  opts.onComplete = [weak] {
    if (auto p = weak.lock()) p->trayTween = 0;
  };
  piece->trayTween = engine::runtime().tweens().to(piece->image, props, opts);
}

// The handles are stored in the pieces, so this has to run while pPiecesList still holds them.
void PuzzleScene::cancelTrayTweens() {
  auto& tweens = engine::runtime().tweens();
  for (auto& p : pPiecesList) {
    if (p->trayTween) tweens.cancel(p->trayTween);
    p->trayTween = 0;
  }
}

// Closes the gaps in the tray: the pieces, in order of their x, are sent to slots 1 to n, and the
// scroll width follows their number.
void PuzzleScene::sortScrollView() {
  if (!pTray) return;
  auto& tweens = engine::runtime().tweens();
  const auto items = getSortedScrollItems();
  const int n = static_cast<int>(items.size());
  for (int k = 1; k <= n; ++k) {
    const auto& p = items[k - 1];
    // onPieceTouch calls this for each move outside the tray. Restarting a running tween every
    // time would begin its easing anew, so the neighbours would hardly get to their slots.
    if (p->trayTween && tweens.isActive(p->trayTween)) continue;
    startTrayTween(p, k);
  }
  pTray->setScrollWidth(static_cast<float>(n * pSlotPitch + pSlotPitch / 2));
  float x = pTray->getContentPosition().x;
  // With 4 pieces and a pitch of 100 the last slot's middle is at 350. A tray scrolled to -400 is
  // past it and is brought back to -350 + 200 = -150.
  const double last = (n - 1) * pSlotPitch + pSlotPitch / 2;
  // Scrolled past the last slot: bring it back to two pitches from the tray's left edge.
  if (x < -last) {
    x = static_cast<float>(-last + 2 * pSlotPitch);
    scrollTrayTo(x, true);
  }
}

// Without animation the time is 0, which returnToTray uses to put the tray back at once.
void PuzzleScene::scrollTrayTo(float x, bool animated) {
  if (!pTray) return;
  engine::ScrollToOptions o;
  o.x = x;
  o.time = animated ? kTrayScrollTime : 0;
  pTray->scrollToPosition(o);
}

float PuzzleScene::trayScrollX() const { return pTray ? pTray->getContentPosition().x : 0; }

// The scroll position goes negative as the content moves left. A step that would pass the limit is
// dropped, not shortened: with 6 pieces and a pitch of 100 the limit is 350, so -200 goes on to
// -300, but from -300 nothing happens.
void PuzzleScene::onRightButton() {
  if (!pTray) return;
  const int n = static_cast<int>(getSortedScrollItems().size());
  const double limit = (n - 3) * pSlotPitch + pSlotPitch / 2;
  const double x = trayScrollX() - pSlotPitch;
  if (x > -limit) scrollTrayTo(static_cast<float>(x), true);
}

void PuzzleScene::onLeftButton() {
  if (!pTray) return;
  // Here the step is cut off at the start of the tray: from -50 with a pitch of 100 it ends at 0
  // instead of 50.
  scrollTrayTo(static_cast<float>(std::min(0.0, trayScrollX() + pSlotPitch)), true);
}

void PuzzleScene::onReferenceButton() {
  pReferenceShown = !pReferenceShown;
  toggleReference();
}

void PuzzleScene::toggleReference() {
  auto normal = item("referencebutton"), selected = item("referencebutton_sel");
  if (normal && normal->pDisplayGroup) normal->pDisplayGroup->setVisible(!pReferenceShown);
  if (selected && selected->pDisplayGroup) selected->pDisplayGroup->setVisible(pReferenceShown);
  // create calls this before the picture exists, and a board without a puzzle does not get one.
  if (!pReference) return;
  engine::TweenProps props;
  props.alpha = pReferenceShown ? kReferenceAlpha : 0;
  engine::TweenOptions opts;
  opts.time = kReferenceTime;
  engine::runtime().tweens().to(pReference, props, opts);
}

// True between the drop that completes the board model and the end of its snap tween, when
// checkComplete sets pInputBlocked. In that gap the buttons must not open a popup or leave the
// scene.
bool PuzzleScene::lastPieceSettling() const { return !pInputBlocked && pBoard.complete(); }

void PuzzleScene::onBackButton() {
  // The finish popup is on its way; a popup opened now would be replaced by it.
  if (lastPieceSettling()) return;
  engine::SceneOptions opts;
  opts.effect = "fade";
  opts.time = 200;
  opts.isModal = true;
  const std::string question = "¿Seguro que quieres salir?";
  opts.params.set("message", _ ? _->t(question) : question);
  opts.params.set("orientation", pOrientation);
  // The handler captures nothing, so it does not depend on this scene still being there when the
  // popup calls it.
  opts.params.set("handler", std::function<void()>([] {
                    engine::SceneOptions back;
                    back.effect = "fade";
                    back.time = 200;
                    engine::runtime().scenes().gotoScene(scenename::kChoosePuzzle, back);
                  }));
  engine::runtime().scenes().showOverlay(scenename::kAlertPopup, std::move(opts));
}

// Restarting does not reset the pieces here; it hands the puzzle's id to the level popup and
// leaves the board as it is.
void PuzzleScene::onRestartButton() {
  if (lastPieceSettling()) return;
  engine::SceneOptions opts;
  opts.effect = "fade";
  opts.time = 200;
  opts.isModal = true;
  opts.params.set("puzzleId", pPuzzleId);
  opts.params.set("orientation", pOrientation);
  engine::runtime().scenes().showOverlay(scenename::kChooseLevelPopup, std::move(opts));
}

std::optional<std::string> PuzzleScene::taleSceneId() const {
  return taleSceneIdForPuzzle(pPuzzleId);
}

void PuzzleScene::onBookButton() {
  // Leaving now would cancel the last snap, and with it the stored level.
  if (lastPieceSettling()) return;
  openTaleSceneOfPuzzle(pPuzzleId);
}

// ---- The play of the pieces ----

bool PuzzleScene::onPieceTap(const PiecePtr&, const engine::TouchEvent&) { return true; }

// The tray's rectangle is in board coordinates, so the position of a piece with another parent is
// first taken through content coordinates.
bool PuzzleScene::overlapScrollView(const Piece& piece) const {
  if (!pTray) return false;
  engine::Point c{piece.image->x(), piece.image->y()};
  if (piece.image->parent() != pBoardGroup.get()) {
    const engine::Point content = piece.image->localToContent(0, 0);
    c = toBoard(content.x, content.y);
  }
  return overlapsTray(c, piece.pRealWidth, piece.pRealHeight, pTrayRect);
}

// Moves a piece from the tray to the board without a visible jump. Its place is read before the
// insert, because its x and y mean something else under the new parent.
void PuzzleScene::leaveTray(const PiecePtr& piece, const engine::TouchEvent& e) {
  const engine::Point content = piece->image->localToContent(0, 0);
  const engine::Point board = toBoard(content.x, content.y);
  auto& tweens = engine::runtime().tweens();
  // A tray tween left running would go on pulling the piece towards slot coordinates that mean
  // nothing on the board.
  if (piece->trayTween) tweens.cancel(piece->trayTween);
  piece->trayTween = 0;
  piece->pInScroll = false;
  piece->image->setScale(kFullScale, kFullScale);
  pBoardGroup->insert(piece->image);
  piece->image->setPosition(board.x, board.y);
  const engine::Point touch = toBoard(e.x, e.y);
  // The offset taken when the touch began was in the tray's coordinates and is replaced by one in
  // the board's. With the finger at (310, 205) and the piece at (300, 200) it is (10, 5), which
  // the next move subtracts again.
  pTouch.offsetX = touch.x - board.x;
  pTouch.offsetY = touch.y - board.y;
}

// The reverse of leaveTray: the place is converted into the tray's content before the insert, and
// the sort that follows finds the slot from its x and shrinks the piece to tray scale.
void PuzzleScene::returnToTray(const PiecePtr& piece) {
  const float scroll = trayScrollX();
  const engine::Point content = pBoardGroup->localToContent(piece->image->x(), piece->image->y());
  const engine::Point inTray = pTray->content()->contentToLocal(content.x, content.y);
  pTray->insert(piece->image);
  piece->image->setPosition(inTray.x, inTray.y);
  if (pBoxOverlay) pBoxOverlay->toFront();
  // sortScrollView skips pieces whose tween is active. Those would keep heading for their old
  // slots although the returning piece has shifted the order, so the tweens are stopped first.
  cancelTrayTweens();
  sortScrollView();
  // Sorting may have scrolled the tray, so the position saved at the top is asked for again.
  scrollTrayTo(scroll, false);
  piece->pInScroll = true;
}

bool PuzzleScene::onPieceTouch(const PiecePtr& piece, const engine::TouchEvent& e) {
  // A finished board and a piece the model will not let move report the touch as not handled.
  if (pInputBlocked || !pBoard.canMove(piece->pId)) return false;
  auto& in = engine::input();
  switch (e.phase) {
    case engine::TouchPhase::Began: {
      // Focus keeps the later phases coming to this piece even when the finger runs ahead of it.
      in.setFocus(piece->image, e.id);
      // The grip is stored in the coordinates of the piece's present parent; leaveTray renews it
      // when the parent changes.
      if (piece->pInScroll) {
        const engine::Point local = pTray->content()->contentToLocal(e.x, e.y);
        pTouch.offsetX = local.x - piece->image->x();
        pTouch.offsetY = local.y - piece->image->y();
      } else {
        const engine::Point touch = toBoard(e.x, e.y);
        pTouch.offsetX = touch.x - piece->image->x();
        pTouch.offsetY = touch.y - piece->image->y();
      }
      // Lifting a piece frees the home it stood on, and stops a snap still under way so
      // the piece follows the finger.
      if (pBoard.homeTaken(piece->pId)) engine::runtime().tweens().cancelAll(piece->image);
      // This comes after the homeTaken test above, which would have nothing left to find once the
      // home is freed.
      pBoard.lift(piece->pId);
      piece->image->toFront();
      return true;
    }
    case engine::TouchPhase::Moved: {
      const float dx = std::fabs(e.x - e.xStart), dy = std::fabs(e.y - e.yStart);
      if (!piece->pInScroll) {
        const engine::Point touch = toBoard(e.x, e.y);
        piece->image->setPosition(touch.x - pTouch.offsetX, touch.y - pTouch.offsetY);
        piece->image->setScale(kFullScale, kFullScale);
        // While the piece is still over the tray its gap stays open; once clear of it, the others
        // close up.
        if (!overlapScrollView(*piece)) sortScrollView();
      } else if (dx > kScrollDistance) {
        // Sideways first: a move past both thresholds scrolls the tray.
        pTray->takeFocus(e);
      } else if (dy > kPullDistance) {
        // This clears pInScroll, so from the next move on the piece takes the first branch and
        // follows the finger.
        leaveTray(piece, e);
      }
      return true;
    }
    case engine::TouchPhase::Ended: {
      in.setFocus(nullptr, e.id);
      // The piece was not pulled out, by a tap or a short drag, so there is no drop to judge.
      if (piece->pInScroll) return true;
      if (overlapScrollView(*piece))
        returnToTray(piece);
      else
        checkSnapPoints(piece);
      return true;
    }
    case engine::TouchPhase::Cancelled:
      in.setFocus(nullptr, e.id);
      return true;
  }
  return true;
}

void PuzzleScene::checkSnapPoints(int pieceId) {
  for (const auto& p : pPiecesList)
    if (p->pId == pieceId) checkSnapPoints(p);
}

void PuzzleScene::checkSnapPoints(const PiecePtr& piece) {
  // The reach is half the piece's width: a piece 120 wide is tested against homes with a reach of
  // 60.
  const double reach = piece->image->width() * kFullScale / 2;
  const BoardModel::Drop drop =
      pBoard.drop(piece->pId, piece->image->x(), piece->image->y(), reach);
  // The piece stays where it was let go, with no tween and no sound.
  if (drop.outcome == BoardModel::Outcome::Missed || drop.outcome == BoardModel::Outcome::Blocked)
    return;
  // The model numbers homes from 1, the list starts at 0.
  const BoardModel::Home& snap = pBoard.homes()[static_cast<size_t>(drop.home - 1)];
  engine::TweenProps props;
  props.x = snap.x;
  props.y = snap.y;
  engine::TweenOptions opts;
  opts.time = kSnapTime;
  opts.ease = engine::ease::outExpo;
  opts.tag = kSnapTag;
  auto alive = pLifetime.weak();
  // Completion is checked when the tween ends, not at the drop, so the finish popup waits until
  // the last piece has arrived.
  opts.onComplete = [this, alive] {
    if (!alive.expired()) checkComplete();
  };
  engine::runtime().tweens().to(piece->image, props, opts);
  // The other outcome left at this point also snaps to the home, but gets only the plain sound and
  // no stars.
  if (drop.outcome == BoardModel::Outcome::Placed) {
    if (pEmitter) {
      pEmitter->toFront();
      pEmitter->setPosition(static_cast<float>(snap.x), static_cast<float>(snap.y));
      pEmitter->start();
    }
    playAppSound("sparkle");
  } else {
    playAppSound("snap");
  }
}

// Runs at the end of each snap. pInputBlocked does two jobs once it is set: the pieces stop
// answering touches, and a later call cannot open the popup again.
bool PuzzleScene::checkComplete() {
  if (pInputBlocked || !pBoard.complete()) return false;
  pInputBlocked = true;
  int stars = 0;
  const int best = gPuzzlesData ? gPuzzlesData->getPuzzleLevel(pPuzzleId).value_or(0) : 0;
  // Only a level above the stored one counts, and the old best is read before the new one is
  // written. With 2 stored, finishing level 4 stores 4 and gives 4 stars; finishing level 3 after
  // that gives 0.
  if (best < pLevel) {
    if (gPuzzlesData) gPuzzlesData->completePuzzle(pPuzzleId, pLevel);
    stars = pLevel;
  }
  engine::SceneOptions opts;
  opts.effect = "fade";
  opts.time = 200;
  opts.isModal = true;
  opts.params.set("puzzleId", pPuzzleId);
  opts.params.set("orientation", pOrientation);
  opts.params.set("level", stars);
  engine::runtime().scenes().showOverlay(scenename::kPuzzleFinishedPopup, std::move(opts));
  return true;
}

// Positions are measured from the canvas origin, while boardHome and local stay in the coordinates
// of the home list and of the image's parent.
std::vector<PuzzleScene::PieceView> PuzzleScene::testPieces() const {
  std::vector<PieceView> out;
  const engine::Point origin = engine::displayConfig().canvasToContent(0, 0);
  for (size_t i = 0; i < pPiecesList.size(); ++i) {
    const auto& p = pPiecesList[i];
    PieceView v;
    v.pId = p->pId;
    const engine::Point c = p->image->localToContent(0, 0);
    v.position = {c.x - origin.x, c.y - origin.y};
    // Pieces and homes were filled in the same order, so one index serves both.
    if (i < pBoard.homes().size()) {
      const BoardModel::Home& home = pBoard.homes()[i];
      v.boardHome = {static_cast<float>(home.x), static_cast<float>(home.y)};
      const engine::Point h = pBoardGroup->localToContent(v.boardHome.x, v.boardHome.y);
      v.home = {h.x - origin.x, h.y - origin.y};
    }
    v.inTray = p->pInScroll;
    v.placed = pBoard.placed(p->pId);
    v.snapPoint = pBoard.homeTaken(p->pId);
    v.local = {p->image->x(), p->image->y()};
    v.width = p->image->width();
    v.scale = p->image->xScale();
    if (v.inTray && pTray) {
      const engine::Rect box = pTray->contentBounds();
      // Only the piece's middle has to lie within the tray's bounds; its edges may be cut off.
      v.visibleInTray = c.x > box.xMin && c.x < box.xMax && c.y > box.yMin && c.y < box.yMax;
    }
    out.push_back(v);
  }
  return out;
}

std::vector<int> PuzzleScene::trayOrder() const {
  std::vector<int> ids;
  for (const auto& p : getSortedScrollItems()) ids.push_back(p->pId);
  return ids;
}

// Puts a piece on the board without a touch. The insert comes before the position, which is in
// board coordinates, and the model is told so that it agrees with what is shown.
void PuzzleScene::testPutLoose(int pieceId, double x, double y) {
  for (const auto& piece : pPiecesList) {
    if (piece->pId != pieceId) continue;
    pBoardGroup->insert(piece->image);
    piece->pInScroll = false;
    piece->image->setScale(1, 1);
    piece->image->setPosition(static_cast<float>(x), static_cast<float>(y));
    pBoard.release(pieceId);
  }
}

// The phase is ignored, so this runs for both; the second run finds the tray handles already zero.
// Stopping the snap tweens also keeps checkComplete from opening a popup over the next scene.
void PuzzleScene::hide(engine::Phase) {
  engine::runtime().tweens().cancelTag(kSnapTag);
  cancelTrayTweens();
}

// Listener and timer go first so that neither can call into a scene being taken down, and the
// handles are zeroed so that a second call skips them. The base class comes last, after the
// members have been stopped and released.
void PuzzleScene::destroy() {
  if (pKeyListener) engine::runtime().events().removeEventListener(pKeyListener);
  pKeyListener = 0;
  if (pTurnTimer) engine::runtime().timers().cancel(pTurnTimer);
  pTurnTimer = 0;
  if (pStars) pStars->destroy();
  pStars.reset();
  if (gCodeAnimationsManager) gCodeAnimationsManager->destroy();
  if (pEmitter) pEmitter->stop();
  if (pOutline) pOutline->destroy();
  // Must come before the list is cleared, as the tween handles are lost with the pieces.
  cancelTrayTweens();
  pPiecesList.clear();
  pBoard = {};
  pPieceImages.clear();
  ScreenBase::destroy();
}

}  // namespace fabula
