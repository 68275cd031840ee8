// The HTTP client against a real server on 127.0.0.1, over plain HTTP and TLS: answers,
// statuses, limits, refused addresses, atomic downloads, owners that are gone, shutdown.
#include "engine/net/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/runtime/runtime.h"
#include "support/logcapture.h"
#include "testserver.h"

namespace fs = std::filesystem;
using engine::net::DownloadResult;
using engine::net::HttpClient;
using engine::net::Limits;
using engine::net::Response;

namespace {

// The test server is local: a proxy from the environment must not stand in between.
const bool kNoProxy = [] {
  // Runs while globals are initialised, before main and so before any test creates a client. Both
  // spellings are set because programs differ in which one they read, and the 1 overwrites a value
  // already present.
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  return true;
}();

// One folder per test process: ctest may run these cases side by side.
std::string outDir(const std::string& sub) {
  // The process id keeps parallel runs apart, while `sub` separates the tests within one process.
  fs::path p = fs::path(FABULA_TEST_OUT) / sub / std::to_string(getpid());
  fs::create_directories(p);
  return p.string();
}

// Pumps like the frame loop until the condition holds or 15 s pass.
bool pumpUntil(HttpClient& c, const std::function<bool()>& done) {
  // The steady clock can't jump when the system time is changed, so the limit really is 15 s.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < until) {
    // Callbacks run inside `pump`, on this thread. That is why `done` may read locals that the
    // callbacks write, without a lock.
    c.pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Turns the callback interface into a plain call. An empty result means that no callback came
// within the time limit; a failed request is a Response with `isError` set.
std::optional<Response> fetch(HttpClient& c, const std::string& url,
                              Limits limits = engine::net::textLimits()) {
  std::optional<Response> got;
  c.get(
      url, [&](const Response& r) { got = r; }, {}, limits);
  if (!pumpUntil(c, [&] { return got.has_value(); })) return std::nullopt;
  return got;
}

// ---- Plain HTTP and HTTPS answer alike.

class HttpAnswers : public ::testing::TestWithParam<bool> {
 protected:
  // One server of each kind serves the whole suite, since each start launches a Python process and
  // the TLS one also has openssl make a key. Every test checks `ok()` before it uses them.
  static void SetUpTestSuite() {
    plain = new testnet::Server(outDir("plain"), false);
    tls = new testnet::Server(outDir("tls"), true);
  }
  static void TearDownTestSuite() {
    delete plain;
    delete tls;
  }
  // The test parameter is true for TLS and false for plain HTTP.
  const testnet::Server& server() const { return GetParam() ? *tls : *plain; }
  Limits limits() const {
    Limits l = engine::net::textLimits();
    // The self-signed certificate is handed over as the CA file; without it the client refuses the
    // TLS server, as `TlsIsVerifiedAgainstTheSystemStoreByDefault` shows.
    l.caFile = server().cert();
    return l;
  }
  static testnet::Server* plain;
  static testnet::Server* tls;
  // Googletest builds a new fixture for every test, so the client is fresh each time while the
  // servers are shared.
  HttpClient client;
};
testnet::Server* HttpAnswers::plain = nullptr;
testnet::Server* HttpAnswers::tls = nullptr;

struct AnswerCase {
  const char* path;
  bool isError;
  // 0 means not checked, unlike in the failure tests below, where 0 is the expected status.
  long status;
  const char* body;   // null: not checked
  const char* error;  // part of the error text
};

TEST_P(HttpAnswers, StatusBodyAndLimits) {
  ASSERT_TRUE(server().ok()) << "test server did not start";
  // For a text request a 404 is an ordinary answer with a body, not an error. "/big" announces 2
  // MB in its header, while "/big-unannounced" sends no length, so the limit can only strike once
  // data flows; what had arrived by then is dropped. The redirects lead to other schemes and
  // aren't followed, which leaves the status at 302.
  const AnswerCase cases[] = {
      {"/ok", false, 200, "hello fabula", ""},
      {"/missing", false, 404, "not here", ""},
      {"/empty", false, 200, "", ""},
      {"/big", true, 0, "", "larger than 1 MB"},
      {"/big-unannounced", true, 200, "", "larger than 1 MB"},
      {"/to-ftp", true, 302, "", ""},
      {"/to?url=file:///etc/passwd", true, 302, "", ""},
      {"/to?url=gopher://127.0.0.1/", true, 302, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A new capture for each case, so the count below covers this request alone.
    LogCapture log;
    auto r = fetch(client, server().url(c.path), limits());
    ASSERT_TRUE(r) << "no answer";
    EXPECT_EQ(r->isError, c.isError) << r->error;
    if (c.status) {
      EXPECT_EQ(r->status, c.status);
    }
    if (c.body) {
      EXPECT_EQ(r->body, c.body);
    }
    // An empty expected text is found in every string, so cases without one pass this check.
    EXPECT_NE(r->error.find(c.error), std::string::npos) << r->error;
    EXPECT_EQ(log.lines.size(), c.isError ? 1u : 0u) << "one console line per failure";
  }
}

// A download must replace the target completely or not touch it. The test puts "OLD" there, lets
// four downloads fail over it and then lets one succeed.
TEST_P(HttpAnswers, DownloadsReplaceTheFileWholeOrLeaveItAlone) {
  ASSERT_TRUE(server().ok());
  std::string dir = outDir(GetParam() ? "dl-tls" : "dl-plain");
  std::string target = dir + "/banner1.png";
  Limits l = engine::net::imageLimits();
  l.caFile = server().cert();
  // 1 MB, so that the 2 MB routes are over the limit.
  l.maxBytes = 1 << 20;
  auto download = [&](const std::string& path) {
    std::optional<DownloadResult> got;
    client.download(
        server().url(path), dir, "banner1.png", [&](const DownloadResult& d) { got = d; }, {}, l);
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a lambda
    // that returns one.
    EXPECT_TRUE(pumpUntil(client, [&] { return got.has_value(); }));
    return got.value_or(DownloadResult{});
  };
  // The unnamed stream closes at the end of this statement, so "OLD" is on disk before the first
  // download starts.
  std::ofstream(target) << "OLD";
  // "/missing" and "/empty" are valid answers for a text request but failures here: an error page
  // or an empty body must not replace a picture.
  for (const char* failing : {"/missing", "/big", "/big-unannounced", "/empty"}) {
    SCOPED_TRACE(failing);
    LogCapture log;
    auto d = download(failing);
    EXPECT_TRUE(d.isError);
    EXPECT_TRUE(d.path.empty());
    EXPECT_EQ(engine::readFile(target).value_or(""), "OLD");
    EXPECT_EQ(log.lines.size(), 1u);
  }
  auto d = download("/image?id=1");
  ASSERT_FALSE(d.isError) << d.error;
  EXPECT_EQ(d.path, target);
  std::string expect;
  // The route sends "IMAGE " plus the id 100 times, 700 bytes for id 1.
  for (int i = 0; i < 100; ++i) expect += "IMAGE 1";
  EXPECT_EQ(engine::readFile(target).value_or(""), expect);
  // Looks at the folder after four failures and one success, so leftovers of either kind would
  // show.
  for (auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().filename(), "banner1.png") << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, HttpAnswers, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "https" : "http"; });

// ---- Failures without a usable server.

TEST(HttpFailures, TlsIsVerifiedAgainstTheSystemStoreByDefault) {
  testnet::Server tls(outDir("untrusted"), true);
  ASSERT_TRUE(tls.ok());
  HttpClient client;
  LogCapture log;
  auto r = fetch(client, tls.url("/ok"));  // no CA file: the self-signed certificate is refused
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->isError);
  EXPECT_TRUE(r->body.empty());
  EXPECT_EQ(log.lines.size(), 1u);
}

// This port accepts the connection and reads the request before it answers, so the failure comes
// from the answer itself and not from connecting.
TEST(HttpFailures, AServerThatDoesNotSpeakHttpGivesAnErrorAndOneLine) {
  testnet::Server srv(outDir("garbage"), false);
  ASSERT_TRUE(srv.ok());
  HttpClient client;
  LogCapture log;
  auto r = fetch(client, srv.garbageUrl());
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->isError);
  EXPECT_TRUE(r->body.empty());
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(HttpFailures, SilentServerTimesOutAndClosedPortFailsFast) {
  testnet::Server srv(outDir("silent"), false);
  ASSERT_TRUE(srv.ok());
  HttpClient client;
  Limits l = engine::net::textLimits();
  // Replaces the default of 20 s, which is longer than the 15 s that `pumpUntil` waits.
  l.totalTimeoutMs = 400;
  // The silent port completes the connection but never sends a byte, so only the total timeout can
  // end the request.
  auto r = fetch(client, srv.silentUrl(), l);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->isError);
  EXPECT_EQ(r->status, 0);
  EXPECT_EQ(r->error, "no answer in time");

  // Here the connection itself is refused, so the answer comes without waiting for a timeout.
  // Status 0 means in both cases that no HTTP answer arrived.
  r = fetch(client, "http://127.0.0.1:" + std::to_string(testnet::closedPort()) + "/ok");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->isError);
  EXPECT_EQ(r->status, 0);
}

TEST(HttpFailures, ATricklingServerIsGivenUpLongBeforeTheTotalTimeout) {
  testnet::Server srv(outDir("drip"), false);
  ASSERT_TRUE(srv.ok());
  HttpClient client;
  Limits l = engine::net::textLimits();
  l.totalTimeoutMs = 120000;  // the drip would take 100 s to finish
  // The drip sends 1 byte a second, below the 10 required, and one second of that is enough to
  // give up. If this rule failed, `fetch` would stop waiting after 15 s and return nothing.
  l.lowSpeedBytesPerSecond = 10;
  l.lowSpeedSeconds = 1;
  LogCapture log;
  auto r = fetch(client, srv.url("/drip"), l);
  ASSERT_TRUE(r) << "still waiting for the trickle";
  EXPECT_TRUE(r->isError);
  EXPECT_TRUE(r->body.empty());
  EXPECT_NE(r->error.find("too slowly"), std::string::npos) << r->error;
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(HttpFailures, AQuietRequestLeavesTheConsoleToTheCaller) {
  HttpClient client;
  Limits l = engine::net::textLimits();
  l.quiet = true;
  LogCapture log;
  // The first address is refused before any transfer, the second fails while connecting; `quiet`
  // has to silence both paths. The error text must still reach the caller, who is now the only one
  // to report it.
  for (const std::string& url :
       {std::string("ftp://127.0.0.1/file"),
        "http://127.0.0.1:" + std::to_string(testnet::closedPort()) + "/"}) {
    auto r = fetch(client, url, l);
    ASSERT_TRUE(r) << url;
    EXPECT_TRUE(r->isError);
    EXPECT_FALSE(r->error.empty());
  }
  EXPECT_TRUE(log.lines.empty());
}

TEST(HttpFailures, OnlyHttpAndHttpsAddressesAreFetched) {
  // Covers other schemes, a missing scheme, a missing host, a space in the host, an empty address
  // and a line break. The last one also tests the log: the refused address must not split the
  // message into two lines.
  const char* refused[] = {"ftp://127.0.0.1/file", "file:///etc/passwd",
                           "gopher://127.0.0.1/",  "javascript:alert(1)",
                           "127.0.0.1/ok",         "http://",
                           "http://exa mple.com/", "",
                           "HTTP://\n127.0.0.1/"};
  HttpClient client;
  for (const char* url : refused) {
    SCOPED_TRACE(url);
    LogCapture log;
    std::optional<Response> got;
    client.get(url, [&](const Response& r) { got = r; });
    // The log line is written inside `get`, before any pump, while the callback has to wait.
    // Callers can therefore rely on their callback never running before `get` returns.
    ASSERT_EQ(log.lines.size(), 1u) << "refused at once, with one line";
    EXPECT_EQ(log.lines[0].find('\n'), std::string::npos);
    EXPECT_FALSE(got) << "answers come only through pump";
    client.pump();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isError);
    EXPECT_EQ(got->status, 0);
  }
  EXPECT_TRUE(engine::net::isAllowedAddress("https://example.com/feed.xml"));
  // The scheme is compared without regard to case.
  EXPECT_TRUE(engine::net::isAllowedAddress("HTTP://example.com"));
}

TEST(HttpFailures, AHeadlessRunReachesOnlyThisMachine) {
  // The restriction depends on the virtual clock of a headless run. ASSERT stops the test in any
  // other mode, before a request could leave the machine.
  ASSERT_EQ(engine::runtime().clock().mode(), engine::Clock::Mode::Virtual);
  HttpClient client;
  LogCapture log;
  std::optional<Response> got;
  client.get("https://apps.example.com/feed.xml", [&](const Response& r) { got = r; });
  // A single pump must be enough, since the refusal needs neither a lookup nor a transfer.
  client.pump();
  ASSERT_TRUE(got) << "refused at once, without a lookup";
  EXPECT_TRUE(got->isError);
  EXPECT_NE(got->error.find("only this machine"), std::string::npos) << got->error;
  EXPECT_EQ(log.lines.size(), 1u);
  for (const char* local : {"http://127.0.0.1:8000/a", "https://localhost/", "http://[::1]:80/"})
    EXPECT_TRUE(engine::net::isLoopbackAddress(local)) << local;
  for (const char* outside : {"http://127.0.0.2/", "https://example.com/",
                              "http://127.0.0.1.example.com/", "ftp://127.0.0.1/"})
    EXPECT_FALSE(engine::net::isLoopbackAddress(outside)) << outside;
}

TEST(HttpFailures, DownloadNamesMustBePlainFileNames) {
  std::string dir = outDir("names");
  HttpClient client;
  // A name may hold no separator, may not be empty and may not be "..", or the file could land
  // outside the given folder.
  for (const char* name : {"../escape.png", "sub/dir.png", "", "..", "/etc/passwd"}) {
    SCOPED_TRACE(name);
    LogCapture log;
    std::optional<DownloadResult> got;
    client.download("http://127.0.0.1:1/x.png", dir, name,
                    [&](const DownloadResult& d) { got = d; });
    // One pump brings the answer, which shows that the name is refused before a connection to port
    // 1 is tried.
    client.pump();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isError);
    EXPECT_EQ(log.lines.size(), 1u);
  }
  // `dir` ends in the process id, so "../escape.png" would have landed one level up.
  EXPECT_FALSE(fs::exists(fs::path(dir).parent_path() / "escape.png"));
  // A folder that is not a full path would land the file in the working folder.
  for (const char* folder : {"", "relative/dir"}) {
    SCOPED_TRACE(folder);
    std::optional<DownloadResult> got;
    client.download("http://127.0.0.1:1/x.png", folder, "x.png",
                    [&](const DownloadResult& d) { got = d; });
    client.pump();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isError);
  }
  EXPECT_FALSE(fs::exists("x.png"));
}

// ---- Delivery rules.

TEST(HttpDelivery, AnswersForOwnersThatAreGoneAreDropped) {
  testnet::Server srv(outDir("owner"), false);
  ASSERT_TRUE(srv.ok());
  HttpClient client;
  auto screen = std::make_shared<int>(1);
  auto kept = std::make_shared<int>(2);
  bool droppedRan = false, keptRan = false;
  client.get(
      srv.url("/ok"), [&](const Response&) { droppedRan = true; }, screen);
  client.get(
      srv.url("/ok"), [&](const Response&) { keptRan = true; }, std::weak_ptr<int>(kept));
  screen.reset();  // the screen is left before the answer arrives
  // Waits for the count of open requests, because a dropped answer gives no other sign that it is
  // done.
  ASSERT_TRUE(pumpUntil(client, [&] { return client.pending() == 0; }));
  EXPECT_FALSE(droppedRan);
  EXPECT_TRUE(keptRan);
}

TEST(HttpDelivery, DownloadsRunTogetherAndArriveAsTheyFinish) {
  testnet::Server srv(outDir("order"), false);
  ASSERT_TRUE(srv.ok());
  std::string dir = outDir("order-files");
  HttpClient client;
  std::vector<std::string> order;
  // The slow picture is asked for first and held back for 1.5 s. If downloads ran one after the
  // other, banner1 would come first in `order`.
  client.download(srv.url("/image?id=slow&delay=1500"), dir, "banner1.png",
                  [&](const DownloadResult& d) { order.push_back(d.path); });
  client.download(srv.url("/image?id=fast&delay=0"), dir, "banner2.png",
                  [&](const DownloadResult& d) { order.push_back(d.path); });
  ASSERT_TRUE(pumpUntil(client, [&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{dir + "/banner2.png", dir + "/banner1.png"}));
}

TEST(HttpDelivery, ShutdownCancelsRunningTransfersAndTheirCallbacksNeverRun) {
  testnet::Server srv(outDir("shutdown"), false);
  ASSERT_TRUE(srv.ok());
  HttpClient client;
  bool ran = false;
  client.get(srv.silentUrl(), [&](const Response&) { ran = true; });
  // Gives the worker time to begin the transfer, so that the shutdown interrupts a running request
  // and not just a waiting one.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  client.shutdown();  // joins the worker; must not wait for the 20 s timeout
  // An answer queued by the cancelled transfer would be delivered here.
  client.pump();
  EXPECT_FALSE(ran);
  LogCapture log;
  std::optional<Response> later;
  // A request made after the shutdown still gets its callback, with an error and through `pump`,
  // so a caller never waits for nothing.
  client.get(srv.url("/ok"), [&](const Response& r) { later = r; });
  client.pump();
  ASSERT_TRUE(later);
  EXPECT_TRUE(later->isError);
}

}  // namespace
