// The choice screen: built from its description, the thumbnail grid, the buttons.
#include "app/scenes/choosepuzzle.h"

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "app/core/userdata/puzzlesdata.h"
#include "app/globals.h"
#include "app/scenes/scenenames.h"
#include "app/util/analytics.h"
#include "app/util/appsound.h"
#include "app/util/localize.h"
#include "app/util/tablehelper.h"
#include "app/util/xmlparser.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "engine/runtime/runtime.h"

namespace fabula {
namespace {

// Builds the home screen once in create and then only reacts to taps. The description file gives
// the layer, and the code adds the scroll view with its thumbnails, the cover, the logo and the
// header. Stored puzzle levels pick the frames, and the tale id in gConfig picks the folder of the
// tale's pictures. Puzzle, photo, parents and book taps open modal overlays above this screen,
// while the shop button leaves it. The base class must build the layer before anything can be
// inserted.
constexpr const char* kFolder = "resource/choosepuzzle/";

engine::ImagePtr centredImage(const std::string& path, float w, float h, float x, float y) {
  auto image = engine::Image::create(path, w, h);
  image->setPosition(x, y);
  return image;
}

}  // namespace

std::shared_ptr<PuzzleThumbnail> PuzzleThumbnail::make(int id) {
  // The constructor is private, so std::make_shared cannot reach it; new inside this static member
  // can.
  std::shared_ptr<PuzzleThumbnail> t(new PuzzleThumbnail());
  t->pId = id;
  t->name = "thumbnail" + std::to_string(id);
  return t;
}

// No level, zero and negative levels all give the plain frame; level 3 gives "framedone3.png".
// There is no upper bound here, so each level that can be stored needs its picture.
std::string ChoosePuzzle::frameFileFor(std::optional<int> level) {
  if (level && *level > 0)
    return std::string(kFolder) + "framedone" + std::to_string(*level) + ".png";
  return std::string(kFolder) + "puzzleframe.png";
}

// n counts from 1 and fills the grid row by row. For n = 5, column and row are both 1, which gives
// x = 126 + 230 = 356 and y = 140 + 295 = 435.
engine::Point ChoosePuzzle::thumbnailPosition(int n) {
  const int col = (n - 1) % kColumns, row = (n - 1) / kColumns;
  return {kGridLeft + kGridDx * col, kGridTop + kGridDy * row};
}

std::string ChoosePuzzle::taleFolder() const {
  return "library/" + (gConfig ? gConfig->pTaleId : std::string()) + "/";
}

void ChoosePuzzle::create(const engine::SceneParams&) {
  // When the description cannot be built the screen stays without its grid and buttons, because
  // the next line already needs pSceneLayer.
  if (!buildFromFile("resource/choosepuzzle/choosepuzzle.xml", kFolder)) return;
  const auto& layer = pSceneLayer->getDisplayGroup();

  engine::ScrollViewOptions options;
  options.width = kScrollWidth;
  options.height = kScrollHeight;
  options.horizontalScrollDisabled = true;
  options.topPadding = kScrollPadding;
  options.bottomPadding = kScrollPadding;
  options.scrollBarImage = "resource/common/scrollbar.png";
  pScrollView = engine::ScrollView::create(options);
  pScrollView->name = "puzzlescroll";
  pScrollView->setPosition(kScrollLeft, kScrollTop);
  layer->insert(pScrollView);

  const std::string tale = taleFolder();
  // The grid's pictures are decoded side by side first; the images below then share them.
  std::vector<std::string> pictures{
      engine::joinPath(engine::folders().resourceDir(), std::string(kFolder) + "puzzlelayout.png")};
  // With the layout picture above this makes 1 + 2 * 15 = 31 paths, with repeats where puzzles
  // share a frame. The names must match those used in the loop below, or the preload is of no use
  // to it.
  for (int n = 1; n <= kPuzzles; ++n) {
    const std::string frame =
        frameFileFor(gPuzzlesData ? gPuzzlesData->getPuzzleLevel(n) : std::nullopt);
    for (const std::string& p : {tale + "thumbnails/page" + std::to_string(n) + ".png", frame})
      pictures.push_back(engine::joinPath(engine::folders().resourceDir(), p));
  }
  // The result stays in a local until create returns, so it is still held while the images are
  // made.
  const auto decoded = engine::textures().preload(pictures);
  for (int n = 1; n <= kPuzzles; ++n) {
    auto entry = PuzzleThumbnail::make(n);
    // The insertion order is the stacking order: page, faint jigsaw lines, frame. The frame is
    // 214x291 against 181x257 for the page, so it reaches 16.5 past each side and 17 past top and
    // bottom; the grid steps of 230 and 295 still leave gaps of 16 and 4.
    entry->insert(
        centredImage(tale + "thumbnails/page" + std::to_string(n) + ".png", 181, 257, 0, 0));
    auto overlay = centredImage(std::string(kFolder) + "puzzlelayout.png", 181, 257, 0, 0);
    overlay->setAlpha(0.4f);
    entry->insert(overlay);
    entry->pFrameFile = frameFileFor(gPuzzlesData ? gPuzzlesData->getPuzzleLevel(n) : std::nullopt);
    entry->insert(centredImage(entry->pFrameFile, 214, 291, 0, 0));
    const engine::Point at = thumbnailPosition(n);
    entry->setPosition(at.x, at.y);
    // n is captured by value, since the loop variable has moved on by the time of a tap.
    entry->setTapHandler([this, n](const engine::TouchEvent&) {
      choosePuzzle(n);
      return true;
    });
    pScrollView->insert(entry);
    pThumbnails.push_back(entry);
  }

  // The order of these two calls matters: the background goes to the back last and so ends up
  // under the scroll view. The other way round it would cover the thumbnails.
  pScrollView->toBack();
  if (auto bg = item("scrollbg"); bg && bg->pDisplayGroup) bg->pDisplayGroup->toBack();

  onTap("custompuzzlebutton", [this] { onCustomPuzzle(); });
  onTap("configbutton", [this] { gotoParentsArea(); });
  onTap("shopbutton", [] {
    Analytics::logEvent(events::kShopButton);
    engine::runtime().scenes().gotoScene(scenename::kShop,
                                         engine::SceneOptions{.effect = "fade", .time = 300});
  });

  pCover = centredImage(tale + "cover.png", 181, 180, 481.5f, 457);
  pCover->name = "cover";
  pCover->setTapHandler([this](const engine::TouchEvent&) {
    playTapSound();
    readBook();
    return true;
  });
  layer->insert(pCover);
  // The frame sits over the cover but must not catch the cover's taps.
  if (auto frame = item("readbookframe"); frame && frame->pDisplayGroup) {
    frame->pDisplayGroup->toFront();
    frame->pDisplayGroup->setHitTestable(false);
  }
  // The language code is part of the file name, so "en" loads "logo_en.png"; each language that
  // can be set needs such a picture.
  const std::string language = gConfig ? gConfig->getLanguage() : std::string("en");
  pLogo = centredImage("resource/common/logo_" + language + ".png", 210, 115, 497, 109);
  layer->insert(pLogo);
  pHeader = centredImage(tale + "headerimage.png", 242, 196, 203, 117);
  layer->insert(pHeader);

  // The description's own title text stays unless the book manager, the translations and the
  // tale's title are all there.
  if (auto title = std::dynamic_pointer_cast<SimpleTextItem>(item("title"));
      title && gBookManager && _) {
    if (gBookManager->pTitle) title->changeText(_->getTranslationFromXML(*gBookManager->pTitle));
  }
}

void ChoosePuzzle::show(engine::Phase phase, const engine::SceneParams&) {
  auto& scenes = engine::runtime().scenes();
  // The previous scene is removed before this one appears; the music waits for the second phase,
  // when the screen is in place.
  if (phase == engine::Phase::Will) {
    scenes.removePreviousScene();
    return;
  }
  playMainMusic();
}

void ChoosePuzzle::destroy() {
  // These shared pointers would keep the display objects alive after the view is gone, so they are
  // released before the base class finishes.
  pThumbnails.clear();
  pScrollView.reset();
  pCover.reset();
  pLogo.reset();
  pHeader.reset();
  ScreenBase::destroy();
}

void ChoosePuzzle::choosePuzzle(int puzzleId) {
  playTapSound();
  Analytics::logEvent(events::kChoosePuzzle);
  engine::SceneParams params;
  // Stored as an int, which the level popup reads with get<int>; the photo puzzle passes text
  // under the same key.
  params.set("puzzleId", puzzleId);
  engine::runtime().scenes().showOverlay(
      scenename::kChooseLevelPopup,
      engine::SceneOptions{.effect = "fade", .time = 200, .params = params, .isModal = true});
}

void ChoosePuzzle::onCustomPuzzle() {
  Analytics::logEvent(events::kCustomPuzzleButton);
  engine::runtime().scenes().showOverlay(
      scenename::kCameraPopup,
      engine::SceneOptions{.effect = "fade", .time = 200, .isModal = true});
}

void ChoosePuzzle::gotoParentsArea() {
  auto& scenes = engine::runtime().scenes();
  // The old gate goes first, so that no earlier one can be shown again with a different listener.
  scenes.removeScene(scenename::kParentalGate);
  engine::SceneParams params;
  // Captures nothing, so it does not depend on this screen still being there when the gate calls
  // it.
  params.set("listener", [] {
    engine::runtime().scenes().gotoScene(scenename::kParentsArea,
                                         engine::SceneOptions{.effect = "fade", .time = 300});
  });
  scenes.showOverlay(
      scenename::kParentalGate,
      engine::SceneOptions{.effect = "fade", .time = 200, .params = params, .isModal = true});
}

void ChoosePuzzle::readBook() {
  engine::runtime().scenes().showOverlay(
      scenename::kReadBookPopup,
      engine::SceneOptions{.effect = "fade", .time = 200, .isModal = true});
}

}  // namespace fabula
