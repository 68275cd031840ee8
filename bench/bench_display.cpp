// Engine overhead and idle cost. "frame": a 750×1334 scene drawn through the display tree and
// by a bare loop of SDL calls on the same textures. "update": the frame step alone with the
// scene's tweens running and a finger dragging. "idle": CPU use of the real loop for 10 s.
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
// The bare-SDL baseline draws with the renderer's own SDL objects.
#include "engine/render/internal/sdlrender.h"

using namespace engine;
using Clock_ = std::chrono::steady_clock;

namespace {
// Draws a soft-edged disc, or a five-pointed star, into an RGBA buffer. The edge is never fully
// opaque, and neither is the middle, so drawing it always involves blending, unlike the
// background.
TexturePtr disc(int size, uint8_t r, uint8_t g, uint8_t b, bool star) {
  std::vector<uint8_t> px(size_t(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float dx = x + 0.5f - size / 2.f, dy = y + 0.5f - size / 2.f;
      // Distance from the centre as a share of the radius, measured at pixel centres: 0 in the
      // middle, 1 at the rim, above 1 in the corners, where the alpha clamps to 0.
      float d = std::hypot(dx, dy) / (size / 2.f);
      // The absolute cosine of 2.5 times the angle repeats every 72 degrees, which gives five
      // points. The outline reaches the full radius at a tip and 0.55 of it in a notch.
      if (star) d /= 0.55f + 0.45f * std::fabs(std::cos(2.5f * std::atan2(dy, dx)));
      uint8_t* p = &px[(size_t(y) * size + x) * 4];
      p[0] = r, p[1] = g, p[2] = b;
      // Full strength up to d = 5/6, then a linear fade to nothing at d = 1. The 0.85 caps alpha
      // at 216 of 255.
      p[3] = uint8_t(255 * std::clamp((1 - d) * 6, 0.f, 1.f) * 0.85f);
    }
  return Texture::fromPixels(size, size, px.data());
}

TexturePtr background(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(40 + 100 * y / h), p[1] = uint8_t(90 + 60 * x / w), p[2] = 160, p[3] = 255;
    }
  return Texture::fromPixels(w, h, px.data());
}

// The 46 are 35 pieces, 6 stars and 5 texts; the background is not counted. The lists point at
// objects that also hang in the tree under root, so tweens and handlers can be attached without
// walking it.
struct Scene46 {
  GroupPtr root = Group::create();
  std::vector<ObjectPtr> images, stars;
  std::vector<TextPtr> texts;
};

Scene46 buildScene() {
  Scene46 s;
  auto bg = Image::fromTexture(background(750, 1334), 750, 1334);
  bg->setAnchor(0, 0);
  s.root->insert(bg);
  std::vector<TexturePtr> pieces;
  for (int i = 0; i < 5; ++i)
    pieces.push_back(disc(150, uint8_t(200 - 30 * i), uint8_t(80 + 30 * i), 60, false));
  auto board = Group::create();
  s.root->insert(board);
  for (int i = 0; i < 35; ++i) {
    // The five textures are shared by all 35 pieces, one per column.
    auto img = Image::fromTexture(pieces[i % 5], 150, 150);
    // Five columns of 150 fill the 750 width. Piece 7, for example, is in column 2 and row 1, at
    // (375, 300).
    img->setPosition(75 + (i % 5) * 150.f, 150 + (i / 5) * 150.f);
    board->insert(img);
    s.images.push_back(img);
  }
  auto starTex = disc(120, 255, 230, 90, true);
  for (int i = 0; i < 6; ++i) {
    auto st = Image::fromTexture(starTex, 120, 120);
    st->setPosition(110 + i * 105.f, 1200);
    // Angles run 17, 46, 75 and so on to 162. None is 0, so every star takes the rotated path in
    // drawBare.
    st->setRotation(17.f + 29 * i);
    s.root->insert(st);
    s.stars.push_back(st);
  }
  const char* words[] = {"Once upon a time", "there was a little fox", "who wanted to see the sea",
                         "Puzzle 12 of 15", "Tap to continue"};
  for (int i = 0; i < 5; ++i) {
    auto t = Text::create(words[i], "", 36, 600, TextAlign::Center);
    t->setColor({1, 1, 1, 1});
    t->setPosition(375, 40 + i * 250.f);
    s.root->insert(t);
    s.texts.push_back(t);
  }
  return s;
}

// The same frame drawn by hand: precomputed rectangles, no tree.
struct Bare {
  struct Item {
    // Borrowed, not owned: drawBare never destroys it, so the scene the list was made from has to
    // outlive the list.
    SDL_Texture* tex;
    SDL_FRect dst;
    double angle;
    SDL_Color mod;
  };
  std::vector<Item> items;
};

// Flattens the tree in child order, going one group deep. A group's own position, scale and
// rotation are not added to its children, which matches the tree only while the board group stays
// untransformed. Call it after setView, because the view scale is baked into the rectangles.
Bare bareFrom(const Scene46& s, Renderer& r) {
  Bare b;
  std::vector<const DisplayObject*> all;
  for (auto& c : s.root->children()) {
    if (auto g = std::dynamic_pointer_cast<Group>(c)) {
      for (auto& cc : g->children()) all.push_back(cc.get());
    } else {
      all.push_back(c.get());
    }
  }
  for (const DisplayObject* o : all) {
    Texture* t = nullptr;
    SDL_Color mod{255, 255, 255, 255};
    if (auto img = dynamic_cast<const Image*>(o)) t = img->texture().get();
    if (auto txt = dynamic_cast<const Text*>(o)) t = txt->raster().get();
    if (!t) continue;
    const Rect lb = o->localBounds();
    const float sc = r.viewScale();
    b.items.push_back(
        {sdlTexture(*t, sdlRenderer(r)),
         {(o->x() + lb.xMin) * sc, (o->y() + lb.yMin) * sc, lb.width() * sc, lb.height() * sc},
         o->rotation(),
         mod});
  }
  return b;
}

void drawBare(Renderer& r, const Bare& b) {
  SDL_Renderer* sr = sdlRenderer(r);
  SDL_SetRenderDrawColor(sr, 0, 0, 0, 255);
  SDL_RenderClear(sr);
  for (const auto& it : b.items) {
    // Alpha modulation is state kept on the SDL texture, and these textures are shared with the
    // tree's drawing and between items, so it is set before each copy.
    SDL_SetTextureAlphaMod(it.tex, it.mod.a);
    if (it.angle != 0) {
      // With a null centre SDL turns the copy about the middle of its destination rectangle.
      SDL_RenderCopyExF(sr, it.tex, nullptr, &it.dst, it.angle, nullptr, SDL_FLIP_NONE);
    } else {
      SDL_RenderCopyF(sr, it.tex, nullptr, &it.dst);
    }
  }
}

// Both contenders end their frame here, so each timing covers the drawing itself and not just the
// queuing of commands.
void finish(Renderer& r) {
  if (r.isHeadless()) {
    // The software renderer runs its queued commands on flush.
    r.flush();
  } else {
    r.present();
  }
}

struct Stats {
  double median, p99;
};
// Takes a copy because it sorts, and needs at least one value. With 300 samples the median is
// index 150 and p99 is index 296, the 297th smallest.
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(std::ceil(v.size() * 0.99)) - 1)]};
}

int benchFrame(const std::string& backend, int frames) {
  std::unique_ptr<Renderer> r;
  if (backend == "software") {
    r = Renderer::createHeadless(750, 1334);
  } else {
    // SDL reads these hints when the renderer is created, so they come first. With vsync on,
    // present would wait for the display and hide the difference between the two.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, backend.c_str());
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    r = Renderer::createWindow("bench", 750, 1334, false);
  }
  if (!r) return 1;
  r->setView(1, 0, 0);
  Scene46 s = buildScene();
  Bare bare = bareFrom(s, *r);
  // Warm up: textures made, caches hot.
  for (int i = 0; i < 10; ++i) {
    r->drawTree(*s.root);
    finish(*r);
    drawBare(*r, bare);
    finish(*r);
  }
  std::vector<double> tree, plain;
  for (int i = 0; i < frames; ++i) {
    // Alternate so both see the same machine state.
    auto t0 = Clock_::now();
    r->drawTree(*s.root);
    finish(*r);
    auto t1 = Clock_::now();
    drawBare(*r, bare);
    finish(*r);
    auto t2 = Clock_::now();
    tree.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    plain.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const Stats a = stats(tree), b = stats(plain);
  std::printf(
      "frame %-9s (%s) tree median %.3f ms p99 %.3f ms | bare median %.3f ms p99 %.3f ms | ratio "
      "a/b median %.3f p99 %.3f\n",
      backend.c_str(), r->backendName().c_str(), a.median, a.p99, b.median, b.p99,
      a.median / b.median, a.p99 / b.p99);
  return 0;
}

// Times input, the frame step and the services, with no draw call inside the loop.
int benchUpdate(int frames) {
  auto r = Renderer::createHeadless(750, 1334);
  Scene46 s = buildScene();
  runtime().scenes().stage()->insert(s.root);
  // Every piece and star moving, as on a busy screen, and a finger dragging over the board.
  TweenOptions o;
  // Long enough that no tween ends during the run, so every frame steps the same 35 + 6 = 41.
  o.time = 1e9;
  for (auto& img : s.images) {
    TweenProps p;
    p.x = img->x() + 100;
    p.rotation = 90;
    runtime().tweens().to(img, p, o);
  }
  for (auto& st : s.stars) {
    TweenProps p;
    p.rotation = 3600;
    runtime().tweens().to(st, p, o);
  }
  for (auto& img : s.images)
    img->setTouchHandler([](const TouchEvent& e) { return e.phase == TouchPhase::Moved; });
  input().touch(TouchPhase::Began, 300, 500, 0);
  std::vector<double> t;
  for (int i = 0; i < frames; ++i) {
    auto t0 = Clock_::now();
    // The offsets repeat after 100 and 37 frames, so together only after 3700. The default 3000
    // frames never reuse a position.
    input().touch(TouchPhase::Moved, 300 + (i % 100), 500 + (i % 37), 0);
    runtime().advanceFrame();
    pumpServices();
    t.push_back(std::chrono::duration<double, std::milli>(Clock_::now() - t0).count());
  }
  input().touch(TouchPhase::Ended, 300, 500, 0);
  const Stats st = stats(t);
  std::printf("update step (46 objects, 41 tweens, a drag) median %.4f ms p99 %.4f ms\n", st.median,
              st.p99);
  runtime().shutdown();
  return 0;
}

// User plus system time of the whole process, all threads included, so a share worked out from it
// can pass 100 % of one core.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int benchIdle(double seconds, bool forceRedraw) {
  App app(LaunchOptions::parse(std::vector<std::string>{"--device", "750x1334"}),
          AppIdentity{.title = "Idle benchmark", .program = "bench_display"});
  if (!app.init()) return 1;
  Scene46 s = buildScene();
  runtime().scenes().stage()->insert(s.root);
  const auto start = Clock_::now();
  double cpu0 = -1;
  app.frameWork().add([&] {
    const double el = std::chrono::duration<double>(Clock_::now() - start).count();
    // The first second is left out on both sides: the CPU count starts here, quitting waits for 1
    // + seconds, and the wall time below has 1.0 taken off. For 10 s the loop runs about 11, and
    // 0.2 s of CPU time then prints as 2 %.
    if (cpu0 < 0 && el > 1.0) cpu0 = cpuSeconds();  // after start-up and the first frames
    if (el > 1.0 + seconds) app.requestQuit();
    if (forceRedraw) setDisplayDirty(true);
  });
  const auto t0 = Clock_::now();
  app.run();
  const double wall = std::chrono::duration<double>(Clock_::now() - t0).count() - 1.0;
  const double cpu = cpuSeconds() - cpu0;
  std::printf("%s screen over %.0f s in the real loop (%s): CPU %.2f %% of one core\n",
              forceRedraw ? "constant-redraw" : "static", seconds,
              app.renderer()->backendName().c_str(), 100 * cpu / wall);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "frame")
    return benchFrame(argc > 2 ? argv[2] : "software", argc > 3 ? std::atoi(argv[3]) : 300);
  if (what == "update") return benchUpdate(argc > 2 ? std::atoi(argv[2]) : 3000);
  if (what == "idle") return benchIdle(argc > 2 ? std::atof(argv[2]) : 10, false);
  // The same loop as idle with the display marked dirty every frame, so the gap between the two
  // figures is the cost of redrawing.
  if (what == "busy") return benchIdle(argc > 2 ? std::atof(argv[2]) : 10, true);
  std::fprintf(stderr,
               "usage: bench_display frame [software|opengl] [frames] | update [frames] | idle [s] "
               "| busy [s]\n");
  return 2;
}
