// Remote pictures against a real server on 127.0.0.1: decoded when they are pictures of an
// allowed size, refused from the header (and the file removed) when they are not.
#include "engine/net/remoteimage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/folders.h"
#include "support/logcapture.h"
#include "testserver.h"

namespace fs = std::filesystem;
using engine::net::HttpClient;
using engine::net::RemoteImage;
using engine::net::RemoteImageLimits;

namespace {

const bool kNoProxy = [] {
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  return true;
}();

// Fixture with one plain server for all tests and a temporary folder for each test.
// `loadRemoteImage` is given no folder and saves to the engine's temporary one, so `SetUp` points
// that setting at `temp` and the tests can look at exactly what was left there.
class RemoteImages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    base = fs::path(FABULA_TEST_OUT) / "remote" / std::to_string(getpid());
    fs::create_directories(base);
    server = new testnet::Server(base.string(), false);
  }
  static void TearDownTestSuite() { delete server; }
  void SetUp() override {
    // The test's name gives every test its own folder, so files from one can't spoil the checks of
    // another. It is emptied first because a repeated run would find the files of the round
    // before.
    temp = base / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(temp);
    fs::create_directories(temp);
    // The folder setting belongs to the whole process, so the old value is kept and put back in
    // `TearDown`.
    saved = engine::folders().dir(engine::Folder::Temporary);
    engine::folders().setTemporaryDir(temp.string());
  }
  void TearDown() override { engine::folders().setTemporaryDir(saved); }

  // Starts the load and pumps until the callback has run or 15 s are over.
  RemoteImage load(const std::string& path, RemoteImageLimits limits = {}) {
    std::optional<RemoteImage> got;
    engine::net::loadRemoteImage(
        client, server->url(path), "banner1.png", [&](const RemoteImage& r) { got = r; }, {},
        std::move(limits));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!got && std::chrono::steady_clock::now() < until) {
      client.pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(got) << "no answer for " << path;
    // Without an answer the caller gets an error result and can go on with its checks instead of
    // reading an empty optional.
    return got.value_or(RemoteImage{true, "no answer", nullptr, {}});
  }
  std::vector<std::string> filesInTemp() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(temp)) out.push_back(e.path().filename().string());
    return out;
  }

  static fs::path base;
  static testnet::Server* server;
  fs::path temp;
  std::string saved;
  HttpClient client;
};
fs::path RemoteImages::base;
testnet::Server* RemoteImages::server = nullptr;

TEST_F(RemoteImages, APictureIsSavedUnderItsNameAndDecoded) {
  ASSERT_TRUE(server->ok());
  auto r = load("/png?w=20&h=10");
  ASSERT_FALSE(r.isError) << r.error;
  ASSERT_TRUE(r.texture);
  EXPECT_EQ(r.texture->pixelWidth(), 20);
  EXPECT_EQ(r.texture->pixelHeight(), 10);
  EXPECT_EQ(r.path, (temp / "banner1.png").string());
  // Compares the whole folder, so a temporary file next to the picture would fail the test as
  // well.
  EXPECT_EQ(filesInTemp(), std::vector<std::string>{"banner1.png"});
}

TEST_F(RemoteImages, WhatIsNoAllowedPictureIsRefusedAndRemoved) {
  ASSERT_TRUE(server->ok());
  RemoteImageLimits budget;
  // The hook gets the size in pixels and returns a reason to refuse, or an empty text to allow. 20
  // × 10 = 200 is over the 100 allowed here, while the same address loads without the hook in the
  // test above.
  budget.refuse = [](int w, int h) {
    return w * h > 100 ? std::string("over the screen's budget") : std::string();
  };
  struct Case {
    const char* path;
    const char* reason;
    RemoteImageLimits limits;
  } cases[] = {
      {"/ok", "not a PNG, JPEG, GIF or BMP picture", {}},
      {"/png-claiming?w=5000&h=10", "5000 x 10 pixels, more than 4096 a side", {}},
      {"/png-claiming?w=10&h=100000", "more than 4096 a side", {}},
      {"/png?w=4097&h=1", "4097 x 1 pixels", {}},
      {"/bytes?n=6000000", "larger than 5 MB", {}},
      {"/missing", "HTTP status 404", {}},
      {"/png?w=20&h=10", "over the screen's budget", budget},
  };
  // "/png-claiming" sends a valid header without usable pixels, so an error that names the size
  // proves the check comes before decoding. 4097 is one over the limit for a side, and the 4096
  // after the loop is still allowed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    LogCapture log;
    auto r = load(c.path, c.limits);
    EXPECT_TRUE(r.isError);
    EXPECT_FALSE(r.texture);
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    // "/ok" and the oversized pictures download without trouble and are refused only afterwards,
    // so their files exist for a moment and have to be deleted.
    EXPECT_TRUE(filesInTemp().empty()) << "a refused picture stays behind";
  }
  // A picture at the limit is fine.
  auto r = load("/png?w=4096&h=2");
  EXPECT_FALSE(r.isError) << r.error;
}

}  // namespace
