// Read-along costs. "stretch": a scene's narration as the mixer decodes it (44.1 kHz stereo,
// 16-bit), time-stretched to 0.75 and 1.25 times its speed, in ms per minute of audio
// (target ≤ 50), next to the time its decoding takes in the same run. "draw": the scene's text
// in its 690 × 200 scroll window on the software renderer, drawn plainly as a text object and
// as a paragraph with a lit sentence of three lines; the ratio lit/plain has the target ≤ 1.2.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/audio/decoder.h"
#include "engine/audio/internal/chunk.h"
#include "engine/audio/simmixer.h"
#include "engine/audio/timestretch.h"
#include "engine/core/folders.h"
#include "engine/display/paragraph.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "engine/widget/scrollview.h"

using namespace engine;
using Clock_ = std::chrono::steady_clock;

namespace {

double ms(Clock_::time_point a, Clock_::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The calling thread's own processor time, ms: on a busy machine the wall clock also counts
// the time other programs had the core.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Stats {
  double median, p99;
};
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, size_t(std::ceil(v.size() * 0.99)) - 1)]};
}

const std::string kAssets = std::string(FABULA_SOURCE_DIR) + "/assets/";

int benchStretch(int runs) {
  const std::string file = kAssets + "library/chispa/sound/en/scene1.mp3";
  SimulatedMixer holder([] { return 0.0; });  // keeps a decoding device open
  holder.loadSound(file);
  const auto format = audio_detail::decodeFormat();
  std::vector<double> decode;
  std::vector<int16_t> samples;
  for (int i = 0; i < std::max(3, runs / 4); ++i) {
    auto t0 = Clock_::now();
    auto job = audio_detail::startDecode(file, format, true);
    if (!job) {
      std::printf("stretch: cannot decode %s\n", file.c_str());
      return 1;
    }
    job->wait();
    decode.push_back(ms(t0, Clock_::now()));
    samples.resize(job->samples().size() / 2);
    std::memcpy(samples.data(), job->samples().data(), samples.size() * 2);
  }
  const double minutes = samples.size() / double(format.channels) / format.freq / 60.0;
  const Stats d = stats(decode);
  for (double tempo : {0.75, 1.25}) {
    std::vector<double> perMinute, cpuPerMinute;
    for (int i = 0; i < runs; ++i) {
      auto t0 = Clock_::now();
      const double c0 = cpuMs();
      const auto out = timeStretch(samples, format.channels, format.freq, tempo);
      cpuPerMinute.push_back((cpuMs() - c0) / minutes);
      perMinute.push_back(ms(t0, Clock_::now()) / minutes);
      if (out.empty()) return 1;
    }
    const Stats s = stats(perMinute), cpu = stats(cpuPerMinute);
    std::printf(
        "stretch scene 1 (%.1f s, %d Hz, %d channels) to %.2fx, %d runs, per minute of audio: "
        "median %.1f ms p99 %.1f ms (target <= 50), processor time median %.1f ms | its decoding "
        "median %.1f ms per minute | ratio stretch/decode %.2f\n",
        minutes * 60, format.freq, format.channels, tempo, runs, s.median, s.p99, cpu.median,
        d.median / minutes, s.median / d.median);
  }

  return 0;
}

// The scene's English text as the scroll text shows it, and its second sentence's bytes.
const char* kText =
    "High on the mountain, inside a cosy cave, lived Chispa, a small, round dragon. He had a "
    "mint-green body, a cream-coloured tummy and little orange wings that could only just "
    "fly.\nEvery morning, when the sun peeked out, Chispa gave a great big yawn, and a tiny puff "
    "of smoke came out of his nose. The birds sang: Good morning, Chispa!";

int benchDraw(int frames, int w, int h) {
  folders().setResourceDir(kAssets);
  const DisplayConfig c = DisplayConfig::forDevice(w, h);
  displayConfig() = c;
  textures().setPixelScale(c.pixelScale);
  auto r = Renderer::createHeadless(c.pixelWidth, c.pixelHeight);
  if (!r) return 1;
  r->setView(c.pixelScale, c.screenOriginX, c.screenOriginY);

  // The window as the tale shows it, scrolled to where the lit sentence is in view.
  auto window = [&](const std::shared_ptr<Text>& text) {
    auto root = Group::create();
    ScrollViewOptions o;
    o.width = 690;
    o.height = 200;
    o.horizontalScrollDisabled = true;
    o.topPadding = o.bottomPadding = 20;
    o.hideScrollBar = true;
    auto view = ScrollView::create(o);
    const Point origin = c.canvasToContent(0, 0);
    view->setPosition(origin.x + 137, origin.y + 1092);
    root->insert(view);
    text->setAnchor(0, 0);
    text->setPosition(20, 0);
    text->setColor({0.24f, 0.17f, 0.33f, 1});
    view->insert(text);
    view->scrollToPosition({.y = -40});
    return root;
  };
  auto plainText = Text::create(kText, "Andika", 36, 640);
  auto plain = window(plainText);
  auto lit = Paragraph::create(kText, "Andika", 36, 640);
  const std::string all = kText;
  const size_t from = all.find("He had"), to = all.find("fly.") + 4;
  lit->setSentences({{0, from - 1}, {from, to}, {to + 1, all.size()}});
  lit->setSentenceStyle(1, {Color{0.16f, 0.13f, 0.31f, 1}, Color{1, 0.87f, 0.5f, 1}});
  auto litRoot = window(lit);
  std::printf("draw: the lit sentence covers %zu lines\n", lit->sentenceBoxes(1).size());

  for (int i = 0; i < 20; ++i) {
    r->drawTree(*plain);
    r->drawTree(*litRoot);
  }
  std::vector<double> a, b;
  for (int i = 0; i < frames; ++i) {
    auto t0 = Clock_::now();
    r->drawTree(*plain);
    r->flush();
    auto t1 = Clock_::now();
    r->drawTree(*litRoot);
    r->flush();
    auto t2 = Clock_::now();
    a.push_back(ms(t0, t1));
    b.push_back(ms(t1, t2));
  }
  // The frame clears the whole screen too; the text's own share is the difference to an
  // empty tree, measured the same way.
  auto empty = Group::create();
  std::vector<double> e;
  for (int i = 0; i < frames; ++i) {
    auto t0 = Clock_::now();
    r->drawTree(*empty);
    r->flush();
    e.push_back(ms(t0, Clock_::now()));
  }
  const Stats p = stats(a), l = stats(b), z = stats(e);
  std::printf(
      "draw the scene's text window, %dx%d (software), %d frames: plain median %.3f ms p99 %.3f | "
      "lit median %.3f ms p99 %.3f | clearing the screen alone median %.3f | ratio lit/plain, "
      "the text's own share (frame less clearing) %.3f (target <= 1.2), whole frames median %.3f "
      "p99 %.3f\n",
      w, h, frames, p.median, p.p99, l.median, l.p99, z.median,
      (l.median - z.median) / std::max(1e-6, p.median - z.median), l.median / p.median,
      l.p99 / p.p99);
  runtime().shutdown();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "stretch";
  const int n = argc > 2 ? std::max(5, std::atoi(argv[2])) : 20;
  if (mode == "stretch") return benchStretch(n);
  if (mode == "draw") {
    const int w = argc > 3 ? std::atoi(argv[3]) : 750, h = argc > 4 ? std::atoi(argv[4]) : 1334;
    return benchDraw(n, w, h);
  }
  std::printf("usage: bench_readalong stretch RUNS | draw FRAMES [W H]\n");
  return 2;
}
