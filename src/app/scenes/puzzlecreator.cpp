// The piece cutter; see puzzlecreator.h.
#include "app/scenes/puzzlecreator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "app/core/booksystem/config.h"
#include "app/globals.h"
#include "app/scenes/scenenames.h"
#include "app/util/xmlparser.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/display/mask.h"
#include "engine/display/shapes.h"
#include "engine/render/capture.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"

namespace fabula {

namespace {

// The work is a few megabytes of pixels: beyond a few threads, starting them costs more than
// they save.
constexpr size_t kMostThreads = 4;

// Runs job(0) .. job(count - 1) on this thread and up to kMostThreads - 1 others (fewer on a
// machine with fewer cores), each taking the next job not yet taken.
void onCores(size_t count, const std::function<void(size_t)>& job) {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t helpers = std::min({cores, count, kMostThreads}) - (count > 0 ? 1 : 0);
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

namespace {

// The frame's pixels on the device pixel grid, as rows of a source picture: the tale
// illustration's decoded pixels stretched over the frame (bilinear, pixel centres on pixel
// centres, weights in 1/256), or the frame drawn and read back, as it is. A piece reads only
// its own rectangle, so no frame-sized copy is ever made.
class FrameSource {
 public:
  // Reads `count` pixels of source row y from column x as RGBA bytes.
  using ReadRow = std::function<void(int y, int x, int count, uint8_t* out)>;

  FrameSource(ReadRow read, int sourceW, int sourceH, int frameW, int frameH)
      : w(frameW), h(frameH), pRead(std::move(read)) {
    pPlain = sourceW == frameW && sourceH == frameH;
    if (!pPlain) {
      pCols = taps(frameW, sourceW);
      pRows = taps(frameH, sourceH);
    }
  }

  // Frame pixels [x0, x0 + count) of rows [y0, y0 + rows) into `out`, a row every `pitch` bytes.
  void copy(int x0, int count, int y0, int rows, uint8_t* out, int pitch) const {
    if (pPlain) {
      for (int y = 0; y < rows; ++y) pRead(y0 + y, x0, count, out + static_cast<size_t>(y) * pitch);
      return;
    }
    // The source columns these pixels need, and two source rows of them at a time.
    const int from = pCols[static_cast<size_t>(x0)].i0;
    const int to = pCols[static_cast<size_t>(x0 + count - 1)].i1 + 1;
    const size_t bytes = static_cast<size_t>(to - from) * 4;
    std::vector<uint8_t> a(bytes), b(bytes);
    std::vector<uint16_t> row(bytes);  // at most 255 × 256: 16 bits hold it
    int aY = -1, bY = -1;
    for (int y = 0; y < rows; ++y) {
      const Tap& r = pRows[static_cast<size_t>(y0 + y)];
      if (aY != r.i0) {
        if (bY == r.i0) {
          std::swap(a, b);
          std::swap(aY, bY);
        } else {
          pRead(r.i0, from, to - from, a.data());
          aY = r.i0;
        }
      }
      if (bY != r.i1) {
        if (r.i1 == aY)
          b = a;
        else
          pRead(r.i1, from, to - from, b.data());
        bY = r.i1;
      }
      const uint16_t wa = static_cast<uint16_t>(256 - r.w), wb = static_cast<uint16_t>(r.w);
      for (size_t k = 0; k < bytes; ++k) row[k] = static_cast<uint16_t>(a[k] * wa + b[k] * wb);
      uint8_t* o = out + static_cast<size_t>(y) * pitch;
      for (int x = 0; x < count; ++x) {
        const Tap& c = pCols[static_cast<size_t>(x0 + x)];
        const uint16_t* p0 = &row[static_cast<size_t>(c.i0 - from) * 4];
        const uint16_t* p1 = &row[static_cast<size_t>(c.i1 - from) * 4];
        for (int ch = 0; ch < 4; ++ch)
          o[x * 4 + ch] = static_cast<uint8_t>((p0[ch] * (256 - c.w) + p1[ch] * c.w + 32768) >> 16);
      }
    }
  }

  const int w, h;

 private:
  struct Tap {
    int i0, i1, w;
  };
  static std::vector<Tap> taps(int out, int in) {
    std::vector<Tap> t(static_cast<size_t>(out));
    const double step = static_cast<double>(in) / out;
    for (int k = 0; k < out; ++k) {
      const double c = std::clamp((k + 0.5) * step - 0.5, 0.0, in - 1.0);
      const int i0 = static_cast<int>(c);
      t[static_cast<size_t>(k)] = {i0, std::min(i0 + 1, in - 1),
                                   static_cast<int>(std::lround((c - i0) * 256))};
    }
    return t;
  }

  ReadRow pRead;
  bool pPlain = true;
  std::vector<Tap> pCols, pRows;
};

// Rows of pixels already read whole.
FrameSource::ReadRow fromPixels(engine::Pixels pixels) {
  auto held = std::make_shared<engine::Pixels>(std::move(pixels));
  return [held](int y, int x, int count, uint8_t* out) {
    std::memcpy(out, held->at(x, y), static_cast<size_t>(count) * 4);
  };
}

// The illustration's decoded pixels, while they have not gone to the GPU; this spares drawing
// and reading back the frame. Nothing when they are not at hand or the picture would shrink to
// under half, where plain bilinear filtering would alias.
std::optional<FrameSource> illustrationSource(const engine::Image& illustration, float scale) {
  const engine::TexturePtr texture = illustration.texture();
  if (!texture || !texture->hasCpuPixels()) return std::nullopt;
  const int sw = texture->pixelWidth(), sh = texture->pixelHeight();
  if (sw <= 0 || sh <= 0) return std::nullopt;
  const int fw = static_cast<int>(std::lround(kPictureWidth * scale));
  const int fh = static_cast<int>(std::lround(kPictureHeight * scale));
  if (fw * 2 < sw || fh * 2 < sh) return std::nullopt;
  std::vector<uint8_t> probe(static_cast<size_t>(sw) * 4);
  if (engine::readPixelRow(*texture, 0, 0, sw, probe.data())) {
    return FrameSource(
        [texture](int y, int x, int count, uint8_t* out) {
          engine::readPixelRow(*texture, y, x, count, out);
        },
        sw, sh, fw, fh);
  }
  // A form only a whole read converts.
  auto whole = engine::readPixels(*texture);
  if (!whole || whole->w != sw || whole->h != sh) return std::nullopt;
  return FrameSource(fromPixels(std::move(*whole)), sw, sh, fw, fh);
}

}  // namespace

PieceMasks::PieceMasks(const LayoutFile& layout) : pRead(layout.pieces.size()) {
  std::vector<std::string> files;
  for (const auto& piece : layout.pieces)
    files.push_back(piece.usable ? engine::folders().path(engine::Folder::Resource, piece.maskFile)
                                 : std::string());
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t threads = std::min({cores, files.size(), kMostThreads});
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
  std::optional<FrameSource> frame =
      illustration ? illustrationSource(*illustration, scale) : std::nullopt;
  if (!frame) {
    auto frameTexture = engine::captureRect(*renderer, picture, frameRect);
    auto pixels = frameTexture ? engine::readPixels(*frameTexture) : std::nullopt;
    if (pixels) {
      const int w = pixels->w, h = pixels->h;
      frame.emplace(fromPixels(std::move(*pixels)), w, h, w, h);
    }
  }
  struct Cut {
    bool fits = false;
    int pw = 0, ph = 0, x0 = 0, y0 = 0;
    engine::PixelCanvas pixels;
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
      c.pixels = engine::PixelCanvas(c.pw, c.ph);
      if (c.pixels.empty()) return;
      // Only the part inside the frame has pixels; the rest stays transparent.
      const int fromX = std::max(0, c.x0), toX = std::min(frame->w, c.x0 + c.pw);
      const int fromY = std::max(0, c.y0), toY = std::min(frame->h, c.y0 + c.ph);
      if (fromX < toX && fromY < toY)
        frame->copy(fromX, toX - fromX, fromY, toY - fromY,
                    c.pixels.row(fromY - c.y0) + static_cast<size_t>(fromX - c.x0) * 4,
                    c.pixels.pitch());
      // The mask lies at one mask pixel per canvas unit over the piece's canvas size.
      if (masks[i].mask)
        engine::maskPixels(c.pixels.row(0), c.pw, c.ph, *masks[i].mask,
                           static_cast<float>(c.pw) / scale, static_cast<float>(c.ph) / scale, {},
                           c.pixels.pitch());
    });
  }
  pieces.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const LayoutPiece& p = layout.pieces[i];
    Cut& c = cuts[i];
    if (!c.fits) {
      const bool sized = std::abs(p.width) <= limit && std::abs(p.height) <= limit;
      pieces.push_back(engine::Image::fromTexture(nullptr, sized ? static_cast<float>(p.width) : 0,
                                                  sized ? static_cast<float>(p.height) : 0));
      continue;
    }
    engine::TexturePtr texture;
    bool shaped = false;
    if (frame && c.pw > 0 && c.ph > 0) {
      texture = c.pixels.toTexture(scale);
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
      if (auto masked =
              engine::applyMask(*texture, *masks[i].mask, image->width(), image->height()))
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
  scenes.gotoScene(scenename::kPuzzle, std::move(opts));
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
  pPieces =
      cutPieces(*pLayout, *frame,
                pPuzzleId == "custom" ? nullptr : dynamic_cast<const engine::Image*>(picture.get()),
                masks.take());
  frame->removeSelf();
}

void PuzzleCreator::destroy() {
  pPieces.clear();
  pLayout.reset();
}

}  // namespace fabula
