// Frame cost of a scroll view while it scrolls: fifteen framed thumbnails (181 × 257 pictures
// under a 214 × 291 frame, as on the puzzle choice screen) in a 705 × 639 view with a scroll
// bar, dragged by a finger and then gliding, at 750 × 1334. The update step (touch dispatch
// and the frame step) and the drawing are timed apart; the ratio compares the drawing with the
// same thumbnails drawn in a plain group under a clip set by hand, so the view's own share
// (clip, scroll bar) shows.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/widget/scrollview.h"

using namespace engine;
using Clock_ = std::chrono::steady_clock;

namespace {
double ms(Clock_::time_point a, Clock_::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Stats {
  double median, p99;
};
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(std::ceil(v.size() * 0.99)) - 1)]};
}

TexturePtr picture(int w, int h, int seed, bool framed) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      const bool border = x < 14 || y < 14 || x >= w - 14 || y >= h - 14;
      p[0] = uint8_t(60 + (x * 3 + seed * 40) % 160);
      p[1] = uint8_t(80 + (y * 2 + seed * 17) % 150);
      p[2] = uint8_t(120 + seed * 7 % 100);
      p[3] = framed ? (border ? 255 : 0) : 255;
    }
  return Texture::fromPixels(w, h, px.data());
}

TexturePtr scrollBarSheet() {
  std::vector<uint8_t> px(20 * 60 * 4);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 20; ++x) {
      uint8_t* p = &px[(size_t(y) * 20 + x) * 4];
      const float dx = x - 9.5f;
      p[0] = p[1] = p[2] = 250;
      p[3] = uint8_t(std::fabs(dx) < 6 ? 200 : 0);
    }
  return Texture::fromPixels(20, 60, px.data());
}

// The fifteen thumbnail groups, laid out five rows of three.
std::vector<GroupPtr> thumbnails() {
  std::vector<GroupPtr> out;
  auto overlay = picture(181, 257, 99, false);
  auto frame = picture(214, 291, 3, true);
  for (int n = 1; n <= 15; ++n) {
    auto g = Group::create();
    g->insert(Image::fromTexture(picture(181, 257, n, false), 181, 257));
    auto o = Image::fromTexture(overlay, 181, 257);
    o->setAlpha(0.4f);
    g->insert(o);
    g->insert(Image::fromTexture(frame, 214, 291));
    g->setPosition(126 + 230.f * ((n - 1) % 3), 140 + 295.f * ((n - 1) / 3));
    g->setTapHandler([](const TouchEvent&) { return true; });
    out.push_back(g);
  }
  return out;
}

void flush(Renderer& r) {
  if (r.isHeadless()) {
    r.flush();
  } else {
    r.present();
  }
}

void drawClipped(Renderer& r, const DisplayObject& root, const PixelRect& clip) {
  r.clear({0, 0, 0, 1});
  r.pushClip(clip);
  root.draw(r, 1.f);
  r.popClip();
}

int benchScroll(const std::string& backend, int frames) {
  const DisplayConfig c = DisplayConfig::forDevice(750, 1334);
  displayConfig() = c;
  textures().setPixelScale(c.pixelScale);
  std::unique_ptr<Renderer> r;
  if (backend == "software") {
    r = Renderer::createHeadless(c.pixelWidth, c.pixelHeight);
  } else {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, backend.c_str());
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    r = Renderer::createWindow("bench", c.pixelWidth, c.pixelHeight, false);
  }
  if (!r) return 1;
  r->setView(c.pixelScale, c.screenOriginX, c.screenOriginY);

  auto stage = runtime().scenes().stage();
  auto layer = Group::create();
  const Point origin = c.canvasToContent(0, 0);
  layer->setPosition(origin.x, origin.y);
  stage->insert(layer);
  ScrollViewOptions o;
  o.width = 705;
  o.height = 639;
  o.horizontalScrollDisabled = true;
  o.topPadding = o.bottomPadding = 20;
  o.scrollBarTexture = scrollBarSheet();
  auto view = ScrollView::create(o);
  view->setPosition(122, 630);
  layer->insert(view);
  for (auto& g : thumbnails()) view->insert(g);

  // The same pictures in a plain group at the same place: the reference frame.
  auto plainRoot = Group::create();
  auto plainLayer = Group::create();
  plainLayer->setPosition(origin.x, origin.y);
  plainRoot->insert(plainLayer);
  auto plain = Group::create();
  plain->setPosition(122, 630);
  plainLayer->insert(plain);
  for (auto& g : thumbnails()) plain->insert(g);

  // The reference clips by hand to the view's rectangle in device pixels.
  const Rect b = view->contentBounds();
  const Point p0 = c.contentToPixel(b.xMin, b.yMin), p1 = c.contentToPixel(b.xMax, b.yMax);
  const PixelRect clip{int(std::lround(p0.x)), int(std::lround(p0.y)),
                       int(std::lround(p1.x - p0.x)), int(std::lround(p1.y - p0.y))};
  for (int i = 0; i < 10; ++i) {
    r->drawTree(*stage);
    flush(*r);
    drawClipped(*r, *plainRoot, clip);
    flush(*r);
  }
  std::vector<double> update, draw, whole, reference;
  const Point at = c.canvasToContent(480, 950);
  int phase = 0;
  for (int i = 0; i < frames; ++i) {
    // Drags of 20 frames up and down the list, each let go for a 25-frame glide.
    const int k = i % 45;
    const float dir = (i / 45) % 2 ? 1.f : -1.f;
    auto t0 = Clock_::now();
    if (k == 0) {
      input().touch(TouchPhase::Began, at.x, at.y, 0);
      phase = 0;
    } else if (k <= 20) {
      input().touch(TouchPhase::Moved, at.x, at.y + dir * 22.f * k, 0);
      phase = k;
    } else if (k == 21) {
      input().touch(TouchPhase::Ended, at.x, at.y + dir * 22.f * phase, 0);
    }
    runtime().advanceFrame();
    pumpServices();
    auto t1 = Clock_::now();
    r->drawTree(*stage);
    flush(*r);
    auto t2 = Clock_::now();
    plain->setY(630 + view->getContentPosition().y);
    drawClipped(*r, *plainRoot, clip);
    flush(*r);
    auto t3 = Clock_::now();
    update.push_back(ms(t0, t1));
    draw.push_back(ms(t1, t2));
    whole.push_back(ms(t0, t2));
    reference.push_back(ms(t2, t3));
  }
  const Stats u = stats(update), d = stats(draw), w = stats(whole), ref = stats(reference);
  std::printf(
      "scroll view, 15 thumbnails, %s (%s), %d frames: update median %.4f ms p99 %.4f ms | draw "
      "median %.3f ms "
      "p99 %.3f ms | frame median %.3f ms p99 %.3f ms | plain group clipped by hand median %.3f ms "
      "p99 %.3f ms | ratio "
      "draw/plain median %.3f p99 %.3f\n",
      backend.c_str(), r->backendName().c_str(), frames, u.median, u.p99, d.median, d.p99, w.median,
      w.p99, ref.median, ref.p99, d.median / ref.median, d.p99 / ref.p99);
  runtime().shutdown();
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "scroll";
  const std::string backend = argc > 2 ? argv[2] : "software";
  const int frames = argc > 3 ? std::max(50, std::atoi(argv[3])) : 900;
  if (mode == "scroll") return benchScroll(backend, frames);
  std::fprintf(stderr, "usage: bench_widgets scroll [software|opengl] [FRAMES]\n");
  return 2;
}
