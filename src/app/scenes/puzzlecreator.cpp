// The piece cutter; see puzzlecreator.h.
#include "app/scenes/puzzlecreator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "app/core/booksystem/config.h"
#include "app/globals.h"
#include "app/util/xmlparser.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "engine/display/shapes.h"
#include "engine/render/capture.h"
#include "engine/render/renderer.h"
#include "engine/core/folders.h"

namespace fabula {

std::string layoutFileName(int columns, int rows) {
  return "layout" + std::to_string(columns) + "x" + std::to_string(rows) + ".xml";
}

engine::ObjectPtr drawPuzzlePicture(const std::string& puzzleId, const engine::GroupPtr& into) {
  engine::ImagePtr picture;
  if (puzzleId == "custom") {
    // Where the photo leaves bands, the pieces show the screen's background colour.
    auto backdrop = engine::Rectangle::create(static_cast<float>(kPictureWidth),
                                              static_cast<float>(kPictureHeight));
    backdrop->setFillColor({0, 0, 0, 1});
    backdrop->setAnchor(0, 0);
    into->insert(backdrop);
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
    picture = engine::Image::create("library/" + tale + "/page" + puzzleId + ".jpg", kPictureWidth,
                                    kPictureHeight);
    picture->setAnchor(0, 0);
    picture->setPosition(0, 0);
  }
  into->insert(picture);
  return picture;
}

// The frame's pixels at device resolution composed on the CPU from an illustration's decoded
// pixels (stretched over the whole frame), when the file has not gone to the GPU yet; this
// spares drawing and reading back the frame. Nothing when the pixels are not at hand or the
// picture would shrink to under half, where plain bilinear filtering would alias.
std::optional<engine::Pixels> composeFrame(const engine::Image& illustration, float scale) {
  if (!illustration.texture()) return std::nullopt;
  auto src = engine::readPixels(*illustration.texture());
  if (!src || src->w <= 0 || src->h <= 0) return std::nullopt;
  const int fw = static_cast<int>(std::lround(kPictureWidth * scale));
  const int fh = static_cast<int>(std::lround(kPictureHeight * scale));
  if (src->w == fw && src->h == fh) return src;
  if (fw * 2 < src->w || fh * 2 < src->h) return std::nullopt;
  // Bilinear, pixel centres on pixel centres, weights in 1/256.
  struct Tap {
    int i0, i1, w;
  };
  const auto taps = [](int out, int in) {
    std::vector<Tap> t(static_cast<size_t>(out));
    const double step = static_cast<double>(in) / out;
    for (int k = 0; k < out; ++k) {
      const double c = std::clamp((k + 0.5) * step - 0.5, 0.0, in - 1.0);
      const int i0 = static_cast<int>(c);
      t[static_cast<size_t>(k)] = {i0, std::min(i0 + 1, in - 1),
                                   static_cast<int>(std::lround((c - i0) * 256))};
    }
    return t;
  };
  const auto cols = taps(fw, src->w), rows = taps(fh, src->h);
  engine::Pixels out;
  out.w = fw;
  out.h = fh;
  out.rgba.resize(static_cast<size_t>(fw) * fh * 4);
  std::vector<int> row(static_cast<size_t>(src->w) * 4);
  for (int y = 0; y < fh; ++y) {
    const Tap& r = rows[static_cast<size_t>(y)];
    const uint8_t* a = src->at(0, r.i0);
    const uint8_t* b = src->at(0, r.i1);
    for (size_t k = 0; k < row.size(); ++k) row[k] = a[k] * (256 - r.w) + b[k] * r.w;
    uint8_t* o = &out.rgba[static_cast<size_t>(y) * fw * 4];
    for (int x = 0; x < fw; ++x) {
      const Tap& c = cols[static_cast<size_t>(x)];
      const int* p0 = &row[static_cast<size_t>(c.i0) * 4];
      const int* p1 = &row[static_cast<size_t>(c.i1) * 4];
      for (int ch = 0; ch < 4; ++ch)
        o[x * 4 + ch] = static_cast<uint8_t>((p0[ch] * (256 - c.w) + p1[ch] * c.w + 32768) >> 16);
    }
  }
  return out;
}

PieceList capturePieces(const XmlNode& layout, const engine::DisplayObject& picture,
                        const engine::Image* illustration) {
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
  // The frame is drawn and read back once; every piece is then copied out of those pixels on
  // the device pixel grid (a shift of under one pixel), which costs next to nothing.
  const float scale = renderer->viewScale() > 0 ? renderer->viewScale() : 1;
  const engine::Rect frameRect{0, 0, static_cast<float>(kPictureWidth),
                               static_cast<float>(kPictureHeight)};
  std::optional<engine::Pixels> frame =
      illustration ? composeFrame(*illustration, scale) : std::nullopt;
  if (!frame) {
    auto frameTexture = engine::captureRect(*renderer, picture, frameRect);
    if (frameTexture) frame = engine::readPixels(*frameTexture);
  }
  const size_t n = items.size();
  pieces.reserve(n);
  std::vector<uint8_t> buffer;
  for (size_t i = 1; i <= n; ++i) {
    const XmlNode& item = *items[n - i];
    const double left = item.attrNumber("@left").value_or(0);
    const double top = item.attrNumber("@top").value_or(0);
    const double width = item.attrNumber("@width").value_or(0);
    const double height = item.attrNumber("@height").value_or(0);
    // Read as doubles and checked whole before any cast: a damaged layout may ask for any
    // rectangle, and one that is not finite, larger than a capture can be or far off the
    // frame gets an empty piece (one line) instead of a huge buffer.
    const float limit = 16384 / scale;
    if (!(std::abs(left) < limit && std::abs(top) < limit && width > 0 && width <= limit &&
          height > 0 && height <= limit)) {
      engine::log("[Puzzle Creator] - Warning: layout item " + std::to_string(n - i + 1) +
                  " has an unusable rectangle; its piece stays empty");
      const bool usable = std::abs(width) <= limit && std::abs(height) <= limit;
      pieces.push_back(engine::Image::fromTexture(nullptr, usable ? static_cast<float>(width) : 0,
                                                  usable ? static_cast<float>(height) : 0));
      continue;
    }
    engine::TexturePtr texture;
    const int pw = static_cast<int>(std::lround(width * scale)),
              ph = static_cast<int>(std::lround(height * scale));
    if (frame && pw > 0 && ph > 0) {
      const int x0 = static_cast<int>(std::lround((left - width / 2) * scale));
      const int y0 = static_cast<int>(std::lround((top - height / 2) * scale));
      buffer.assign(static_cast<size_t>(pw) * ph * 4, 0);
      // Only the part inside the frame has pixels; the rest stays transparent.
      const int fromX = std::max(0, x0), toX = std::min(frame->w, x0 + pw);
      for (int y = std::max(0, y0); y < std::min(frame->h, y0 + ph) && fromX < toX; ++y)
        std::memcpy(&buffer[(static_cast<size_t>(y - y0) * pw + (fromX - x0)) * 4],
                    frame->at(fromX, y), static_cast<size_t>(toX - fromX) * 4);
      texture = engine::Texture::fromPixels(pw, ph, buffer.data(), scale);
    } else {
      const engine::Rect rect{
          static_cast<float>(left - width / 2), static_cast<float>(top - height / 2),
          static_cast<float>(left + width / 2), static_cast<float>(top + height / 2)};
      texture = engine::captureRect(*renderer, picture, rect);
    }
    pieces.push_back(texture ? engine::Image::fromTexture(texture)
                             : engine::Image::fromTexture(nullptr, width, height));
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
    scenes.removePreviousScene();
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
  auto doc =
      XMLParser::newParser().readFile(std::string(kLayoutsPath) + layoutFileName(pColumns, pRows));
  const XmlNode* layout = doc ? doc.document->first("layout") : nullptr;
  if (!layout) return;
  // The cutter's own group at the content area's top-left corner: no canvas offset.
  auto frame = engine::Group::create();
  view->insert(frame);
  auto picture = drawPuzzlePicture(pPuzzleId, frame);
  pPieces = capturePieces(
      *layout, *frame,
      pPuzzleId == "custom" ? nullptr : dynamic_cast<const engine::Image*>(picture.get()));
  frame->removeSelf();
}

void PuzzleCreator::destroy() { pPieces.clear(); }

}  // namespace fabula
