// The promotions screen: from the feed's answer on the loopback to the first banner drawn
// (its picture fetched from the same local server, checked, decoded and shown), beside the
// bare cost of fetching and decoding that one picture and drawing it alone.
// Usage: bench_shop [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/booksystem/config.h"
#include "app/globals.h"
#include "app/scenes/menuscenes.h"
#include "app/scenes/shop.h"
#include "app/util/analytics.h"
#include "app/util/appsettings.h"
#include "app/util/localize.h"
#include "engine/engine.h"
#include "engine/net/remoteimage.h"
#include "engine/net/testserver.h"

namespace fs = std::filesystem;
using Clock_ = std::chrono::steady_clock;

namespace {

double ms(Clock_::time_point a, Clock_::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Sorts its own copy, so the caller's list keeps its order. The index is p times the count,
// rounded down and held to the last element: with 30 runs, 0.5 picks index 15 and 0.99 picks index
// 29, the slowest run. The list must not be empty, which the minimum of one run in main ensures.
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

// Drops the usage events, so reporting them adds next to nothing to the measured times.
class NullSink : public fabula::UsageEventSink {
 public:
  void start(const std::string&) override {}
  void logEvent(std::string_view, const fabula::EventParams*) override {}
};

// An empty scene to go to between runs, so that each run enters the shop from elsewhere.
class Blank : public engine::Scene {};

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, and the lower bound turns that into one run.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  setenv("no_proxy", "127.0.0.1", 1);
  const fs::path out = fs::path(FABULA_BENCH_OUT) / "bench-shop";
  // The old output has to go first: copy_file without options fails when its target already
  // exists.
  fs::remove_all(out);
  fs::create_directories(out / "files");
  fs::create_directories(out / "tmp");
  const fs::path sample = fs::path(FABULA_SOURCE_DIR) / "tools/feed/site/banners/en";
  for (const char* app : {"lunalantern", "puzzlemeadow", "littleorchestra"})
    fs::copy_file(sample / (std::string(app) + ".png"),
                  out / "files" / (std::string(app) + ".png"));
  testnet::Server server((out / "server").string(), false, (out / "files").string());
  if (!server.ok()) {
    std::fprintf(stderr, "bench_shop: the loopback server did not start\n");
    return 2;
  }

  engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
  engine::folders().setDocumentsDir((out / "docs").string());
  engine::folders().setTemporaryDir((out / "tmp").string());
  engine::setLogSink([](std::string_view) {});
  engine::Harness harness(750, 1334, 1);
  // The mixer reads the runtime's clock, so its time moves with the harness's frames and not with
  // the wall clock.
  engine::setMixer(
      std::make_shared<engine::SimulatedMixer>([] { return engine::runtime().clock().nowMs(); }));
  fabula::Analytics::setSink(std::make_shared<NullSink>());
  fabula::gConfig = std::make_shared<fabula::Config>("en");
  fabula::gConfig->init();
  fabula::_ = std::make_shared<fabula::Localize>("en");
  fabula::_->init();
  fabula::gStore = "google";
  fabula::registerMenuScenes();
  auto& scenes = engine::runtime().scenes();
  scenes.registerScene<Blank>("blank");

  std::string feed = "<banners><language id=\"en\">";
  for (const char* app : {"lunalantern", "puzzlemeadow", "littleorchestra"})
    feed += std::string("<banner keyword=\"") + app + "\"><img src=\"" +
            server.url(std::string("/files/") + app + ".png") +
            "\"/><googleplaylink target=\"market://details?id=x\"/></banner>";
  feed += "</language></banners>";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a request can ask for it. Its name needs the tale id from gConfig, the same id that
  // feedUrl is built from below.
  std::ofstream(out / "files" / (fabula::gConfig->pTaleId + ".xml")) << feed;
  // The screen's own request waits 1.5 s on the server; the measured answer is fetched apart.
  fabula::appSettings().feedBase = server.url("/slowfiles/");
  const std::string feedUrl =
      fabula::ShopFeed::address(server.url("/files/"), fabula::gConfig->pTaleId);

  auto& net = engine::net::client();
  // Runs frames until the condition holds or 10 s of wall time have passed. The condition is asked
  // once more at the end, so the result is its state after the last frame. The pause of 200
  // microseconds between frames is part of the measured times, in the shop's figure and the bare
  // one alike.
  auto pumpUntil = [&](auto done) {
    const auto until = Clock_::now() + std::chrono::seconds(10);
    while (!done() && Clock_::now() < until) {
      harness.frame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  };
  auto draw = [&] { harness.renderer().drawFrame(*scenes.stage()); };

  std::vector<double> shopTimes, bareTimes;
  for (int i = 0; i < runs; ++i) {
    scenes.gotoScene("shop");
    pumpUntil([&] { return !scenes.isTransitioning() && scenes.getScene("shop"); });
    auto* shop = dynamic_cast<fabula::Shop*>(scenes.getScene("shop").get());
    // A fresh, empty answer for each run, so the wait below cannot be satisfied by the previous
    // run's response.
    std::optional<engine::net::Response> answer;
    net.get(feedUrl, [&](const engine::net::Response& r) { answer = r; });
    pumpUntil([&] { return answer.has_value(); });
    if (!shop || !answer || answer->isError) {
      std::fprintf(stderr, "bench_shop: no feed from the loopback server\n");
      return 2;
    }
    // The clock starts with the feed's answer already in hand, so its transfer is not counted.
    // What follows is handling the answer, getting the first picture and drawing one frame.
    const auto t0 = Clock_::now();
    shop->onGetBanners(*answer);
    if (!pumpUntil([&] { return !shop->banners().empty(); })) {
      std::fprintf(stderr, "bench_shop: no banner arrived\n");
      return 2;
    }
    draw();
    shopTimes.push_back(ms(t0, Clock_::now()));
    // The time is already recorded. The other two banners are awaited here so that their loading
    // does not overlap the bare measurement below.
    pumpUntil([&] { return shop->banners().size() == 3; });
    scenes.gotoScene("blank");
    // Waiting until the shop is gone from the scene list makes the next run build it anew.
    pumpUntil([&] { return !scenes.isTransitioning() && !scenes.getScene("shop"); });

    // Bare: the same loopback fetch, header check and decode, and the picture drawn alone.
    const auto b0 = Clock_::now();
    engine::TexturePtr texture;
    engine::net::loadRemoteImage(server.url("/files/lunalantern.png"), "bare.png",
                                 [&](const engine::net::RemoteImage& r) { texture = r.texture; });
    pumpUntil([&] { return texture != nullptr; });
    auto image = engine::Image::fromTexture(texture, 716, 240);
    scenes.stage()->insert(image);
    draw();
    bareTimes.push_back(ms(b0, Clock_::now()));
    // Taken off the stage after timing, or the pictures would pile up and later draws would cost
    // more.
    image->removeSelf();
  }
  // Let the screens' parked requests finish before the client goes.
  pumpUntil([&] { return net.pending() == 0; });

  const double med = percentile(shopTimes, 0.5), p99 = percentile(shopTimes, 0.99);
  const double bare = percentile(bareTimes, 0.5);
  std::printf(
      "promotions screen, feed answer to the first banner drawn (750x1334, loopback, %d runs): "
      "median %.2f ms, p99 %.2f ms (target <= 100 ms)\n",
      runs, med, p99);
  std::printf("  bare fetch + decode + draw of one banner picture: median %.2f ms; ratio %.2f\n",
              bare, bare > 0 ? med / bare : 0.0);
  // The scenes go first, while the config and the localized texts are still there for whatever
  // they do on removal.
  scenes.removeAll();
  fabula::gConfig.reset();
  fabula::_.reset();
  engine::setMixer(nullptr);
  engine::setLogSink({});
  // The exit status tells a missed target (1) from a run that could not be measured (2).
  return p99 <= 100 ? 0 : 1;
}
