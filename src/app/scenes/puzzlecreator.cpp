// The piece cutter; see puzzlecreator.h.
#include "app/scenes/puzzlecreator.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <cstring>
#include <optional>

#include "app/core/booksystem/config.h"
#include "app/globals.h"
#include "app/util/xmlparser.h"
#include "engine/display/mask.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/display/shapes.h"
#include "engine/render/capture.h"
#include "engine/render/renderer.h"
#include "engine/system/folders.h"

namespace fabula {

namespace {

// Runs job(0) .. job(count - 1) on this thread and up to all but one of the other cores.
void onCores(size_t count, const std::function<void(size_t)>& job) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t helpers = std::min({cores, count, size_t{8}}) - (count > 0 ? 1 : 0);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next++; i < count; i = next++) job(i);
  };
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();
}

}  // namespace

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
namespace {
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
  // Bands of rows side by side; each output pixel is computed the same way whatever the band.
  constexpr int kBand = 64;
  onCores(static_cast<size_t>((fh + kBand - 1) / kBand), [&](size_t band) {
  std::vector<int> row(static_cast<size_t>(src->w) * 4);
  const int fromY = static_cast<int>(band) * kBand, toY = std::min(fh, fromY + kBand);
  for (int y = fromY; y < toY; ++y) {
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
  });
  return out;
}

}  // namespace

PieceMasks::PieceMasks(const LayoutFile& layout) : pRead(layout.pieces.size()) {
  std::vector<std::string> files;
  for (const auto& piece : layout.pieces)
    files.push_back(piece.usable ? engine::folders().path(engine::Folder::Resource, piece.maskFile)
                                 : std::string());
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = std::min({cores, files.size(), size_t{8}});
  auto next = std::make_shared<std::atomic<size_t>>(0);
  for (size_t t = 0; t < threads; ++t)
    pThreads.emplace_back([this, next, files] {
      for (size_t i = (*next)++; i < files.size(); i = (*next)++) {
        if (files[i].empty()) continue;
        pRead[i].mask = engine::Mask::read(files[i], &pRead[i].problem);
      }
    });
}

PieceMasks::~PieceMasks() {
  for (auto& t : pThreads)
    if (t.joinable()) t.join();
}

std::vector<PieceMasks::Read> PieceMasks::take() {
  for (auto& t : pThreads)
    if (t.joinable()) t.join();
  pThreads.clear();
  return std::move(pRead);
}

PieceList cutPieces(const LayoutFile& layout, const engine::DisplayObject& picture,
                    const engine::Image* illustration, std::vector<PieceMasks::Read> masks) {
  PieceList pieces;
  engine::Renderer* renderer = engine::Renderer::current();
  if (!renderer) {
    engine::log("[Puzzle Creator] - Error: no renderer to capture the pieces with");
    return pieces;
  }
  masks.resize(layout.pieces.size());
  // The frame is drawn and read back once (or composed from the illustration's pixels); every
  // piece is then copied out of those pixels on the device pixel grid (a shift of under one
  // pixel) and shaped by its mask, the pieces side by side on the cores.
  const float scale = renderer->viewScale() > 0 ? renderer->viewScale() : 1;
  const engine::Rect frameRect{0, 0, static_cast<float>(kPictureWidth),
                               static_cast<float>(kPictureHeight)};
  std::optional<engine::Pixels> frame =
      illustration ? composeFrame(*illustration, scale) : std::nullopt;
  if (!frame) {
    auto frameTexture = engine::captureRect(*renderer, picture, frameRect);
    if (frameTexture) frame = engine::readPixels(*frameTexture);
  }
  struct Cut {
    bool fits = false;
    int pw = 0, ph = 0, x0 = 0, y0 = 0;
    std::vector<uint8_t> rgba;
  };
  const size_t n = layout.pieces.size();
  std::vector<Cut> cuts(n);
  // Checked whole before any cast: a capture is at most 16384 device pixels across, and a
  // rectangle that does not fit gets an empty piece (one line) instead of a huge buffer.
  const float limit = 16384 / scale;
  for (size_t i = 0; i < n; ++i) {
    const LayoutPiece& p = layout.pieces[i];
    Cut& c = cuts[i];
    c.fits = p.usable && std::abs(p.left) < limit && std::abs(p.top) < limit && p.width <= limit &&
             p.height <= limit;
    if (p.usable && !c.fits) logUnusablePiece(p);
    if (!c.fits) continue;
    c.pw = static_cast<int>(std::lround(p.width * scale));
    c.ph = static_cast<int>(std::lround(p.height * scale));
    c.x0 = static_cast<int>(std::lround((p.left - p.width / 2) * scale));
    c.y0 = static_cast<int>(std::lround((p.top - p.height / 2) * scale));
  }
  if (frame) {
    onCores(n, [&](size_t i) {
      Cut& c = cuts[i];
      if (!c.fits || c.pw <= 0 || c.ph <= 0) return;
      c.rgba.assign(static_cast<size_t>(c.pw) * c.ph * 4, 0);
      // Only the part inside the frame has pixels; the rest stays transparent.
      const int fromX = std::max(0, c.x0), toX = std::min(frame->w, c.x0 + c.pw);
      for (int y = std::max(0, c.y0); y < std::min(frame->h, c.y0 + c.ph) && fromX < toX; ++y)
        std::memcpy(&c.rgba[(static_cast<size_t>(y - c.y0) * c.pw + (fromX - c.x0)) * 4],
                    frame->at(fromX, y), static_cast<size_t>(toX - fromX) * 4);
      // The mask lies at one mask pixel per canvas unit over the piece's canvas size.
      if (masks[i].mask)
        engine::maskPixels(c.rgba.data(), c.pw, c.ph, *masks[i].mask,
                           static_cast<float>(c.pw) / scale, static_cast<float>(c.ph) / scale);
    });
  }
  pieces.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const LayoutPiece& p = layout.pieces[i];
    const Cut& c = cuts[i];
    if (!c.fits) {
      const bool sized = std::abs(p.width) <= limit && std::abs(p.height) <= limit;
      pieces.push_back(engine::Image::fromTexture(nullptr, sized ? static_cast<float>(p.width) : 0,
                                                  sized ? static_cast<float>(p.height) : 0));
      continue;
    }
    engine::TexturePtr texture;
    bool shaped = false;
    if (frame && c.pw > 0 && c.ph > 0) {
      texture = engine::Texture::fromPixels(c.pw, c.ph, c.rgba.data(), scale);
      shaped = masks[i].mask != nullptr;
    } else {
      const engine::Rect rect{
          static_cast<float>(p.left - p.width / 2), static_cast<float>(p.top - p.height / 2),
          static_cast<float>(p.left + p.width / 2), static_cast<float>(p.top + p.height / 2)};
      texture = engine::captureRect(*renderer, picture, rect);
    }
    if (!texture) {
      pieces.push_back(engine::Image::fromTexture(nullptr, static_cast<float>(p.width),
                                                  static_cast<float>(p.height)));
      continue;
    }
    auto image = engine::Image::fromTexture(texture);
    if (!shaped && masks[i].mask) {
      // Captured on its own: its pixels are shaped the way any picture's are.
      if (auto masked = engine::applyMask(*texture, *masks[i].mask, image->width(), image->height()))
        image = engine::Image::fromTexture(masked, image->width(), image->height());
    } else if (!masks[i].mask && !masks[i].problem.empty()) {
      // Without its mask the piece stays rectangular.
      engine::log(masks[i].problem);
    }
    pieces.push_back(image);
  }
  return pieces;
}

PieceList capturePieces(const XmlNode& layout, const engine::DisplayObject& picture,
                        const engine::Image* illustration) {
  return cutPieces(readLayout(layout, ""), picture, illustration, {});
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
  opts.params.set("layoutFile", pLayout);
  opts.params.set("puzzleId", pPuzzleId);
  pPieces.clear();
  pLayout.reset();
  scenes.gotoScene("puzzle", std::move(opts));
}

void PuzzleCreator::createPuzzle() {
  pPieces.clear();
  // The board reports a missing layout; here it only means there is nothing to cut.
  pLayout = readLayoutFile(layoutFileName(pColumns, pRows));
  if (!pLayout) return;
  // The masks are read while the picture's file is decoded.
  PieceMasks masks(*pLayout);
  // The cutter's own group at the content area's top-left corner: no canvas offset.
  auto frame = engine::Group::create();
  view->insert(frame);
  auto picture = drawPuzzlePicture(pPuzzleId, frame);
  pPieces = cutPieces(
      *pLayout, *frame,
      pPuzzleId == "custom" ? nullptr : dynamic_cast<const engine::Image*>(picture.get()),
      masks.take());
  frame->removeSelf();
}

void PuzzleCreator::destroy() {
  pPieces.clear();
  pLayout.reset();
}

}  // namespace fabula
