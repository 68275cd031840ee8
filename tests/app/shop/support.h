// Shared set-up of the promotions screen's tests: the menu tests' headless device and stores,
// a real HTTP (or HTTPS) server on 127.0.0.1 serving the feed the test writes, a temporary
// folder of the test's own, and a launcher that records what would be opened.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/globals.h"
#include "app/menus/support.h"
#include "app/scenes/shop.h"
#include "app/util/appsettings.h"
#include "engine/net/http.h"
#include "engine/net/testserver.h"
#include "engine/system/launcher.h"

namespace shoptest {

namespace fs = std::filesystem;

// The test server is local: a proxy from the environment must not stand in between.
inline const bool kNoProxy = [] {
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  return true;
}();

inline std::string banner(const std::string& keyword, const std::string& img,
                          const std::string& links = {}) {
  return "<banner keyword=\"" + keyword + "\"><img src=\"" + img + "\"/>" + links + "</banner>";
}
inline std::string language(const std::string& id, const std::string& banners) {
  return "<language id=\"" + id + "\">" + banners + "</language>";
}
inline std::string feed(const std::string& languages) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<banners>" + languages + "</banners>\n";
}

class ShopTest : public menutest::MenuTest {
 protected:
  // One server per test program (plain and TLS); each test has its own files folder.
  static void SetUpTestSuite() {
    base = fs::path(FABULA_TEST_OUT) / "shop" / std::to_string(getpid());
    fs::create_directories(base / "files");
    plain = new testnet::Server((base / "plain").string(), false, (base / "files").string());
    tls = new testnet::Server((base / "tls").string(), true, (base / "files").string());
  }
  static void TearDownTestSuite() {
    delete plain;
    delete tls;
  }

  void SetUp() override { startAt(750, 1334); }
  void startAt(int w, int h) {
    start(w, h);
    ASSERT_TRUE(plain->ok() && tls->ok()) << "the test servers did not start";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    temp = base / "temp" / name;
    fs::remove_all(temp);
    fs::create_directories(temp);
    engine::folders().setTemporaryDir(temp.string());
    engine::net::setTrustedCertificates(tls->cert());
    savedSettings = fabula::appSettings();
    fabula::gStore = "google";
    useServer(*plain);
    fs::remove(base / "files" / (fabula::gConfig->pTaleId + ".xml"));  // an earlier test's
    engine::setUrlLauncher([this](const std::string& address) {
      opened.push_back(address);
      return true;
    });
  }
  void TearDown() override {
    engine::setUrlLauncher({});
    engine::net::setTrustedCertificates({});
    fabula::appSettings() = savedSettings;
    fabula::gStore.clear();
    MenuTest::TearDown();
    // Answers still on their way belong to nobody now; let them go before the next test.
    runNetworkUntil([] { return engine::net::client().pending() == 0; }, 15000);
    engine::net::client().pump();
  }

  // The feed address ends in "<tale id>.xml", which the server's /files/ route finds among
  // the files this test program wrote (each program has its own server and folder).
  void useServer(const testnet::Server& s, const std::string& route = "/files/") {
    server = &s;
    fabula::appSettings().feedBase = s.url(route);
  }
  void writeFeed(const std::string& text) {
    std::ofstream(base / "files" / (fabula::gConfig->pTaleId + ".xml"), std::ios::binary) << text;
  }
  std::string img(const std::string& query) const { return server->url("/png?" + query); }

  // Frames on the virtual clock while real time passes for the network, until done() or
  // the real time is up.
  template <class F>
  static bool runNetworkUntil(F done, int realMs, engine::Harness* h = nullptr) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (!done() && std::chrono::steady_clock::now() < until) {
      if (h)
        h->frame();
      else
        engine::net::client().pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  bool waitFor(const std::function<bool()>& done, int realMs = 15000) {
    return runNetworkUntil(done, realMs, harness.get());
  }
  // Until every request of the screen has been answered, then a few frames more.
  void settle() {
    waitFor([] { return engine::net::client().pending() == 0; });
    harness->wait(300);
  }

  void openShop() {
    scenes().gotoScene("shop", engine::SceneOptions{.effect = "fade", .time = 300});
    harness->frame();
  }
  fabula::Shop* shop() const {
    return dynamic_cast<fabula::Shop*>(engine::runtime().scenes().getScene("shop").get());
  }
  size_t bannersShown() const { return shop() ? shop()->banners().size() : 0; }
  std::vector<std::string> bannerNames() const {
    std::vector<std::string> out;
    if (shop())
      for (const auto& b : shop()->banners()) out.push_back(b->name);
    return out;
  }
  std::vector<std::string> filesIn(const fs::path& dir) const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  int linesWith(const std::string& part) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(part) != std::string::npos;
    }));
  }
  void tapBanner(size_t i) {
    const auto& b = shop()->banners().at(i);
    const engine::Point p = canvasPoint(b);
    harness->tap(p.x + b->width() / 2, p.y + b->height() / 2);
  }

  static fs::path base;
  static testnet::Server* plain;
  static testnet::Server* tls;
  const testnet::Server* server = nullptr;
  fs::path temp;
  fabula::AppSettings savedSettings;
  std::vector<std::string> opened;
};

inline fs::path ShopTest::base;
inline testnet::Server* ShopTest::plain = nullptr;
inline testnet::Server* ShopTest::tls = nullptr;

}  // namespace shoptest
