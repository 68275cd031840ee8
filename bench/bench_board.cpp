// The jigsaw board's costs. "cut": the piece cutter for level 5 (read the masks, decode and draw
// the illustration, cut and shape 35 pieces at device resolution), beside the same pieces cut
// one by one and a bare copy of their pixels. "frame": the board at
// level 5 while a piece is dragged over it and the tray re-lays: the update step (touch and
// engine step) and the whole frame with drawing (only the changed areas), on the software or
// the OpenGL renderer, beside the same frame with the whole tree redrawn. "rest": the same at
// rest, when only the clouds and the stars move.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/core/booksystem/config.h"
#include "app/core/userdata/puzzlesdata.h"
#include "app/globals.h"
#include "app/scenes/boardscenes.h"
#include "app/scenes/puzzle.h"
#include "app/scenes/puzzlecreator.h"
#include "app/util/localize.h"
#include "app/util/tablehelper.h"
#include "app/util/xmlparser.h"
#include "engine/engine.h"

using Clock_ = std::chrono::steady_clock;

namespace {

struct Stats {
  double median, p99, best;
};
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(std::ceil(v.size() * 0.99)) - 1)],
          v.front()};
}
double ms(Clock_::time_point a, Clock_::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

std::unique_ptr<engine::Renderer> makeRenderer(const std::string& backend, int w, int h) {
  engine::displayConfig() = engine::DisplayConfig::forDevice(w, h);
  const auto& dc = engine::displayConfig();
  engine::textures().setPixelScale(dc.pixelScale);
  std::unique_ptr<engine::Renderer> r;
  if (backend == "software") {
    r = engine::Renderer::createHeadless(dc.pixelWidth, dc.pixelHeight);
  } else {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, backend.c_str());
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    r = engine::Renderer::createWindow("bench", dc.pixelWidth, dc.pixelHeight, false);
  }
  if (r) r->setView(dc.pixelScale, dc.screenOriginX, dc.screenOriginY);
  return r;
}

void setUpApp() {
  engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
  const std::string docs = std::string(FABULA_BENCH_OUT) + "/bench-board-docs";
  engine::folders().setDocumentsDir(docs);
  engine::folders().setTemporaryDir(docs + "/tmp");
  engine::runtime().clock().setMode(engine::Clock::Mode::Virtual);
  engine::seedRandom(5);
  fabula::gConfig = std::make_shared<fabula::Config>("en");
  fabula::gConfig->init();
  fabula::_ = std::make_shared<fabula::Localize>("en");
  fabula::th = std::make_shared<fabula::TableHelper>();
  fabula::gPuzzlesData = std::make_shared<fabula::PuzzlesData>();
  fabula::registerBoardScenes();
}

int benchCut(const std::string& backend, int runs, int w, int h) {
  auto r = makeRenderer(backend, w, h);
  if (!r) return 1;
  setUpApp();
  const std::string name = fabula::layoutFileName(5, 7);
  auto doc = fabula::XMLParser::newParser().readFile(std::string(fabula::kLayoutsPath) + name);
  if (!doc) return 1;
  const fabula::XmlNode& layoutNode = *doc.document->first("layout");
  std::vector<double> read, decode, wait, pieceCut, cut, oneByOne, bare;
  const float scale = r->viewScale() > 0 ? r->viewScale() : 1;
  for (int i = 0; i < runs + 1; ++i) {
    // What the cutter does: the layout, the masks read while the picture is decoded, the cut.
    auto t0 = Clock_::now();
    auto layout = fabula::readLayoutFile(name);
    auto t1 = Clock_::now();
    fabula::PieceList pieces;
    {
      fabula::PieceMasks masks(*layout);
      auto frame = engine::Group::create();
      engine::runtime().scenes().stage()->insert(frame);
      const auto d0 = Clock_::now();
      auto picture = fabula::drawPuzzlePicture("12", frame);
      const auto d1 = Clock_::now();
      auto read = masks.take();
      const auto d2 = Clock_::now();
      pieces = fabula::cutPieces(*layout, *frame, dynamic_cast<const engine::Image*>(picture.get()),
                                 std::move(read));
      decode.push_back(ms(d0, d1));
      wait.push_back(ms(d1, d2));
      pieceCut.push_back(ms(d2, Clock_::now()));
      frame->removeSelf();
    }
    auto t2 = Clock_::now();
    if (pieces.size() != 35) {
      std::printf("cut: %zu pieces instead of 35\n", pieces.size());
      return 1;
    }
    // The same pieces one by one on this thread: the frame's pieces, then each mask file.
    auto t3 = Clock_::now();
    {
      auto frame = engine::Group::create();
      engine::runtime().scenes().stage()->insert(frame);
      auto picture = fabula::drawPuzzlePicture("12", frame);
      auto plain = fabula::capturePieces(layoutNode, *frame,
                                         dynamic_cast<const engine::Image*>(picture.get()));
      frame->removeSelf();
      for (size_t k = 0; k < plain.size(); ++k)
        plain[k] = fabula::maskedPiece(plain[k], layout->pieces[k].maskFile);
    }
    auto t4 = Clock_::now();
    // The floor: the pieces' pixels copied out of a frame already in memory.
    const int fw = static_cast<int>(std::lround(fabula::kPictureWidth * scale));
    const int fh = static_cast<int>(std::lround(fabula::kPictureHeight * scale));
    std::vector<uint8_t> frame(static_cast<size_t>(fw) * fh * 4, static_cast<uint8_t>(i));
    auto t5 = Clock_::now();
    size_t bytes = 0;
    for (const auto& p : layout->pieces) {
      const int pw = static_cast<int>(std::lround(p.width * scale)),
                ph = static_cast<int>(std::lround(p.height * scale));
      const int x0 =
          std::clamp(static_cast<int>(std::lround((p.left - p.width / 2) * scale)), 0, fw);
      const int y0 =
          std::clamp(static_cast<int>(std::lround((p.top - p.height / 2) * scale)), 0, fh);
      std::vector<uint8_t> piece(static_cast<size_t>(pw) * ph * 4);
      const int cw = std::min(pw, fw - x0);
      for (int y = 0; y < ph && y0 + y < fh; ++y)
        std::memcpy(&piece[static_cast<size_t>(y) * pw * 4],
                    &frame[(static_cast<size_t>(y0 + y) * fw + x0) * 4],
                    static_cast<size_t>(cw) * 4);
      bytes += piece.size() + piece[piece.size() / 2];
    }
    auto t6 = Clock_::now();
    if (bytes == 0) return 1;
    if (i == 0) {
      decode.clear();
      wait.clear();
      pieceCut.clear();
      std::printf("cut %-9s (%s) %dx%d first run (files decoded) %.2f ms\n", backend.c_str(),
                  r->backendName().c_str(), w, h, ms(t0, t2));
      continue;
    }
    read.push_back(ms(t0, t1));
    cut.push_back(ms(t1, t2));
    oneByOne.push_back(ms(t3, t4));
    bare.push_back(ms(t5, t6));
  }
  const Stats l = stats(read), d = stats(decode), mw = stats(wait), pc = stats(pieceCut),
              c = stats(cut), o = stats(oneByOne), b = stats(bare);
  std::printf(
      "cut %-9s (%s) %dx%d level 5, %u cores: layout file median %.2f ms | picture + masks + 35 "
      "pieces median %.2f ms p99 %.2f ms best %.2f ms (target <= %s; of it medians: picture file "
      "decoded %.2f ms, then the masks' wait %.2f ms, the cut %.2f ms) | one by one on one thread "
      "median %.2f ms best %.2f ms | bare copy of the pieces' pixels median %.3f ms, ratio %.1f\n",
      backend.c_str(), r->backendName().c_str(), w, h, std::thread::hardware_concurrency(),
      l.median, c.median, c.p99, c.best, w * h > 750 * 1334 ? "20" : "10", d.median, mw.median,
      pc.median, o.median, o.best, b.median, c.median / b.median);
  engine::runtime().shutdown();
  return 0;
}

int benchFrame(const std::string& backend, int frames, int w, int h, bool dragging) {
  auto r = makeRenderer(backend, w, h);
  if (!r) return 1;
  setUpApp();
  auto& rt = engine::runtime();
  engine::SceneOptions o;
  o.params.set("puzzleId", 12);
  o.params.set("rows", 7);
  o.params.set("columns", 5);
  rt.scenes().gotoScene("puzzlecreator", o);
  // The board opens as in the window loop, every frame drawn: what is measured is the board
  // in play, not its first drawing.
  for (int i = 0; i < 60; ++i) {
    rt.advanceFrame();
    r->drawFrame(*rt.scenes().stage());
  }
  auto* board = dynamic_cast<fabula::PuzzleScene*>(rt.scenes().getScene("puzzle").get());
  if (!board || board->testPieces().size() != 35) {
    std::printf("frame: the board did not open\n");
    return 1;
  }
  const auto& dc = engine::displayConfig();
  const auto toContent = [&](engine::Point canvas) {
    return dc.canvasToContent(canvas.x, canvas.y);
  };
  std::vector<double> update, whole, full;
  std::vector<double> share;  // of the canvas redrawn per frame
  int phase = 0;
  engine::Point held{};
  for (int i = 0; i < frames; ++i) {
    // A cycle of 20 frames: pull the first tray piece, swing it over the board (the tray re-lays
    // on every move), drop it back over the tray (all the tray's tweens start again).
    auto t0 = Clock_::now();
    if (!dragging) {
      // At rest: only the clouds and the stars move.
    } else if (phase == 0) {
      const auto items = board->trayOrder();
      const auto views = board->testPieces();
      held = views[static_cast<size_t>(items.front() - 1)].position;
      const auto p = toContent(held);
      engine::input().touch(engine::TouchPhase::Began, p.x, p.y);
    } else if (phase < 19) {
      const float a = phase * 0.35f;
      const engine::Point to{480 + 200 * std::cos(a), 560 + 200 * std::sin(a)};
      const auto p = phase == 1 ? toContent({held.x, held.y - 10}) : toContent(to);
      engine::input().touch(engine::TouchPhase::Moved, p.x, p.y);
    } else {
      const auto p = toContent({480, 1203});
      engine::input().touch(engine::TouchPhase::Moved, p.x, p.y);
      engine::input().touch(engine::TouchPhase::Ended, p.x, p.y);
    }
    phase = (phase + 1) % 20;
    rt.advanceFrame();
    engine::pumpServices();
    auto t1 = Clock_::now();
    r->drawFrame(*rt.scenes().stage());
    auto t2 = Clock_::now();
    double drawn = 0;
    for (const auto& a : r->drawnAreas()) drawn += static_cast<double>(a.w) * a.h;
    share.push_back(100.0 * drawn / (static_cast<double>(r->pixelWidth()) * r->pixelHeight()));
    // The same tree redrawn whole, as every frame was before, for the ratio.
    r->drawTree(*rt.scenes().stage());
    auto t3 = Clock_::now();
    update.push_back(ms(t0, t1));
    whole.push_back(ms(t0, t2));
    full.push_back(ms(t0, t1) + ms(t2, t3));
  }
  const Stats u = stats(update), f = stats(whole), g = stats(full), d = stats(share);
  std::printf(
      "board %-9s (%s) %dx%d level 5, %s: update step median %.3f ms p99 %.3f ms (target <= 0.5) | "
      "whole frame median %.2f ms p99 %.2f ms | with a full redraw median %.2f ms p99 %.2f ms | "
      "canvas redrawn median %.1f %% p99 %.1f %%\n",
      backend.c_str(), r->backendName().c_str(), w, h, dragging ? "dragging" : "at rest", u.median,
      u.p99, f.median, f.p99, g.median, g.p99, d.median, d.p99);
  rt.shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  const std::string backend = argc > 2 ? argv[2] : "software";
  const int n = argc > 3 ? std::atoi(argv[3]) : 30;
  const int w = argc > 4 ? std::atoi(argv[4]) : 750, h = argc > 5 ? std::atoi(argv[5]) : 1334;
  if (what == "cut") return benchCut(backend, n, w, h);
  if (what == "frame") return benchFrame(backend, n, w, h, true);
  if (what == "rest") return benchFrame(backend, n, w, h, false);
  std::printf(
      "usage: bench_board cut|frame|rest software|opengl [runs|frames] [device width] [device "
      "height]\n");
  return 2;
}
