// The piece cutter; see puzzlecreator.h.
#include "app/scenes/puzzlecreator.h"

#include <cmath>

#include "app/core/booksystem/config.h"
#include "app/globals.h"
#include "app/util/xmlparser.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/renderer.h"
#include "engine/system/folders.h"

namespace fabula {

std::string layoutFileName(int columns, int rows) {
  return "layout" + std::to_string(columns) + "x" + std::to_string(rows) + ".xml";
}

engine::ObjectPtr drawPuzzlePicture(const std::string& puzzleId, const engine::GroupPtr& into) {
  engine::ImagePtr picture;
  if (puzzleId == "custom") {
    picture = engine::Image::create(engine::Folder::Temporary, "custom.jpg");
    const double w = picture->width(), h = picture->height();
    if (w > 0 && h > 0) {
      if (h > w) {
        const double s = kPictureHeight / h;
        picture->setAnchor(0, 0);
        picture->setScale(static_cast<float>(s), static_cast<float>(s));
        picture->setPosition(static_cast<float>((kPictureWidth - w * s) / 2), 0);
      } else {
        // Turned a quarter clockwise about its bottom-left corner: its top edge ends on the right.
        const double s = kPictureHeight / w;
        picture->setAnchor(0, 1);
        picture->setScale(static_cast<float>(s), static_cast<float>(s));
        picture->setRotation(90);
        picture->setPosition(static_cast<float>((kPictureWidth - h * s) / 2), 0);
      }
    }
  } else {
    const std::string tale = gConfig ? gConfig->pTaleId : std::string();
    picture = engine::Image::create("library/" + tale + "/page" + puzzleId + ".jpg", kPictureWidth, kPictureHeight);
    picture->setAnchor(0, 0);
    picture->setPosition(0, 0);
  }
  into->insert(picture);
  return picture;
}

PieceList capturePieces(const XmlNode& layout, const engine::DisplayObject& picture) {
  PieceList pieces;
  const XmlNode* puzzle = layout.first("puzzle");
  const XmlNode* list = puzzle ? puzzle->first("pieces") : nullptr;
  if (!list) return pieces;
  const XmlGroup items = list->child("item");
  engine::Renderer* renderer = engine::Renderer::current();
  if (!renderer) {
    engine::log("[Puzzle Creator] - Error: no renderer to capture the pieces with");
    return pieces;
  }
  // The frame is drawn once; every piece is then cut from that capture at one device pixel
  // per pixel, which is far cheaper than drawing the scaled picture again for each piece.
  const float scale = renderer->viewScale();
  const engine::Rect frameRect{0, 0, static_cast<float>(kPictureWidth), static_cast<float>(kPictureHeight)};
  auto frameTexture = renderer->capture(picture, frameRect);
  engine::ImagePtr frame;
  engine::GroupPtr holder;
  if (frameTexture) {
    frame = engine::Image::fromTexture(frameTexture);
    frame->setAnchor(0, 0);
    holder = engine::Group::create();
    holder->insert(frame);
  }
  const size_t n = items.size();
  pieces.reserve(n);
  for (size_t i = 1; i <= n; ++i) {
    const XmlNode& item = *items[n - i];
    const float left = static_cast<float>(item.attrNumber("@left").value_or(0));
    const float top = static_cast<float>(item.attrNumber("@top").value_or(0));
    const float width = static_cast<float>(item.attrNumber("@width").value_or(0));
    const float height = static_cast<float>(item.attrNumber("@height").value_or(0));
    engine::Rect rect{left - width / 2, top - height / 2, left + width / 2, top + height / 2};
    engine::TexturePtr texture;
    if (frame) {
      // On the device pixel grid, so the copy is exact; the shift stays under one pixel.
      rect.xMin = std::round(rect.xMin * scale) / scale;
      rect.yMin = std::round(rect.yMin * scale) / scale;
      rect.xMax = rect.xMin + std::round(width * scale) / scale;
      rect.yMax = rect.yMin + std::round(height * scale) / scale;
      texture = renderer->capture(*frame, rect);
    } else {
      texture = renderer->capture(picture, rect);
    }
    pieces.push_back(texture ? engine::Image::fromTexture(texture) : engine::Image::fromTexture(nullptr, width, height));
  }
  return pieces;
}

void PuzzleCreator::create(const engine::SceneParams& params) {
  pPuzzleId = params.has("puzzleId") ? params.text("puzzleId") : "1";
  pRows = params.get<int>("rows", 4);
  pColumns = params.get<int>("columns", 4);
}

void PuzzleCreator::show(engine::Phase phase, const engine::SceneParams&) {
  auto& scenes = engine::runtime().scenes();
  if (phase == engine::Phase::Will) {
    const std::string previous = scenes.getSceneName("previous");
    if (!previous.empty()) scenes.removeScene(previous);
    return;
  }
  createPuzzle();
  engine::SceneOptions opts;
  opts.effect = "fade";
  opts.time = 300;
  opts.params.set("pieces", pPieces);
  opts.params.set("layout", layoutFileName(pColumns, pRows));
  opts.params.set("puzzleId", pPuzzleId);
  pPieces.clear();
  scenes.gotoScene("puzzle", std::move(opts));
}

void PuzzleCreator::createPuzzle() {
  pPieces.clear();
  // The board reports a missing layout; here it only means there is nothing to cut.
  auto doc = XMLParser::newParser().readFile(std::string(kLayoutsPath) + layoutFileName(pColumns, pRows));
  const XmlNode* layout = doc ? doc.document->first("layout") : nullptr;
  if (!layout) return;
  // The cutter's own group at the content area's top-left corner: no canvas offset.
  auto frame = engine::Group::create();
  view->insert(frame);
  auto picture = drawPuzzlePicture(pPuzzleId, frame);
  pPieces = capturePieces(*layout, *picture);
  frame->removeSelf();
}

void PuzzleCreator::destroy() { pPieces.clear(); }

}  // namespace fabula
