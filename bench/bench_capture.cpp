// Capturing and masking 35 pieces of 200 × 280 device pixels from a drawn picture (the
// engine's part of cutting a jigsaw), against a bare loop of SDL calls that only copies
// the same rectangles off a render target. Usage: bench_capture [software|opengl] [runs] [fine]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/display/image.h"
#include "engine/display/mask.h"
#include "engine/render/capture.h"
#include "engine/render/internal/sdlrender.h"  // the bare-SDL baseline
#include "engine/render/renderer.h"

using namespace engine;
using Clock_ = std::chrono::steady_clock;

namespace {
constexpr int kCols = 5, kRows = 7, kPieceW = 200, kPieceH = 280;

double ms(Clock_::time_point a, Clock_::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

TexturePtr picture(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 255 / w), p[1] = uint8_t(y * 255 / h), p[2] = uint8_t((x ^ y) & 255),
      p[3] = 255;
    }
  return Texture::fromPixels(w, h, px.data());
}

// A jigsaw-like piece: a body with a round knob on each side, soft at its edge.
MaskPtr pieceMask(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  const float bw = w * 0.7f, bh = h * 0.7f, knob = std::min(w, h) * 0.13f;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float dx = std::fabs(x + 0.5f - w / 2.f), dy = std::fabs(y + 0.5f - h / 2.f);
      float inside = std::min(bw / 2 - dx, bh / 2 - dy);
      inside = std::max(inside, knob - std::hypot(dx - bw / 2, y + 0.5f - h / 2.f));
      inside = std::max(inside, knob - std::hypot(x + 0.5f - w / 2.f, dy - bh / 2));
      const uint8_t v = uint8_t(255 * std::clamp(inside + 0.5f, 0.f, 1.f));
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = p[1] = p[2] = v, p[3] = 255;
    }
  return Mask::fromPixels(w, h, px.data());
}
}  // namespace

int main(int argc, char** argv) {
  const std::string backend = argc > 1 ? argv[1] : "software";
  const int runs = argc > 2 ? std::max(3, std::atoi(argv[2])) : 30;
  const int W = kCols * kPieceW, H = kRows * kPieceH;
  std::unique_ptr<Renderer> r = backend == "opengl"
                                    ? Renderer::createWindow("bench", W / 2, H / 2, false)
                                    : Renderer::createHeadless(W / 2, H / 2);
  if (!r) return 1;
  if (backend == "opengl" && r->backendName() != "opengl") {
    std::printf("bench_capture: no OpenGL renderer (got %s)\n", r->backendName().c_str());
    return 1;
  }
  // Two device pixels per content unit, as on a phone: pieces of 100 × 140 units.
  const float scale = 2;
  r->setView(scale, 0, 0);
  auto root = Group::create();
  auto pic = Image::fromTexture(picture(W, H), W / scale, H / scale);
  pic->setAnchor(0, 0);
  root->insert(pic);
  // Masks as the board uses them, one mask pixel per content unit (so blended between
  // device pixels), or "fine": one mask pixel per device pixel.
  const bool fine = argc > 3 && std::string(argv[3]) == "fine";
  auto mask =
      fine ? pieceMask(kPieceW, kPieceH) : pieceMask(int(kPieceW / scale), int(kPieceH / scale));
  const MaskPlacement place =
      fine ? MaskPlacement{1 / scale, 1 / scale, 0, 0} : MaskPlacement{1, 1, 0, 0};
  r->drawTree(*root);  // the picture goes to the GPU once, as on screen

  std::vector<double> ours, bare, capOnly, maskOnly;
  std::vector<ImagePtr> pieces;
  for (int run = 0; run < runs; ++run) {
    pieces.clear();
    const auto t0 = Clock_::now();
    double capture = 0, masking = 0;
    for (int i = 0; i < kCols * kRows; ++i) {
      const Rect rect{float(i % kCols) * kPieceW / scale, float(i / kCols) * kPieceH / scale,
                      float(i % kCols + 1) * kPieceW / scale,
                      float(i / kCols + 1) * kPieceH / scale};
      const auto c0 = Clock_::now();
      auto shot = captureRect(*r, *root, rect);
      capture += ms(c0, Clock_::now());
      const auto m0 = Clock_::now();
      auto masked = shot ? applyMask(*shot, *mask, rect.width(), rect.height(), place) : nullptr;
      masking += ms(m0, Clock_::now());
      if (!masked) return 1;
      pieces.push_back(Image::fromTexture(masked, rect.width(), rect.height()));
    }
    ours.push_back(ms(t0, Clock_::now()));
    capOnly.push_back(capture);
    maskOnly.push_back(masking);

    // Bare SDL: render the picture's rectangle into a target and read it back, per piece.
    SDL_Renderer* sdl = sdlRenderer(*r);
    SDL_Texture* src = sdlTexture(*pic->texture(), sdl);
    std::vector<Uint32> buf(size_t(kPieceW) * kPieceH);
    const auto b0 = Clock_::now();
    for (int i = 0; i < kCols * kRows; ++i) {
      SDL_Texture* target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888,
                                              SDL_TEXTUREACCESS_TARGET, kPieceW, kPieceH);
      SDL_SetRenderTarget(sdl, target);
      SDL_SetRenderDrawColor(sdl, 0, 0, 0, 0);
      SDL_RenderClear(sdl);
      const SDL_Rect from{(i % kCols) * kPieceW, (i / kCols) * kPieceH, kPieceW, kPieceH};
      SDL_RenderCopy(sdl, src, &from, nullptr);
      SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, buf.data(), kPieceW * 4);
      SDL_SetRenderTarget(sdl, nullptr);
      SDL_DestroyTexture(target);
    }
    bare.push_back(ms(b0, Clock_::now()));
  }
  const double med = percentile(ours, 0.5), p99 = percentile(ours, 0.99);
  std::printf(
      "capture+mask 35 pieces %dx%d px (%s, %s masks): median %.2f ms, p99 %.2f ms  [target <= 20 "
      "ms: %s]\n",
      kPieceW, kPieceH, r->backendName().c_str(), fine ? "device-pixel" : "unit", med, p99,
      p99 <= 20 ? "met" : "MISSED");
  std::printf(
      "  of which capture: median %.2f ms, masks: median %.2f ms; bare SDL copy+readback of the "
      "same"
      " rectangles: median %.2f ms\n",
      percentile(capOnly, 0.5), percentile(maskOnly, 0.5), percentile(bare, 0.5));
  std::printf("  ratio ours / bare SDL: %.2f\n", med / std::max(1e-6, percentile(bare, 0.5)));
  return 0;
}
