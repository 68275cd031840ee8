// Opening addresses: which schemes leave the app and how store schemes become web pages,
// e-mail forms as mailto addresses, rating pages, and a launcher that never uses a shell.
#include "engine/system/launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "support/logcapture.h"

namespace fs = std::filesystem;

namespace {

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setUrlLauncher([this](const std::string& a) {
      opened.push_back(a);
      return true;
    });
  }
  void TearDown() override { engine::setUrlLauncher({}); }
  std::vector<std::string> opened;
};

TEST_F(LauncherTest, WebMailAndStoreAddressesOpenEverythingElseIsRefused) {
  struct Case {
    const char* url;
    const char* opens;  // null: refused
  } cases[] = {
      {"https://example.com/apps", "https://example.com/apps"},
      {"http://example.com", "http://example.com"},
      {"mailto:help@example.com?subject=Hi", "mailto:help@example.com?subject=Hi"},
      {"market://details?id=com.maker.tale",
       "https://play.google.com/store/apps/details?id=com.maker.tale"},
      {"market://dev?id=123", "https://play.google.com/store/apps/dev?id=123"},
      {"market://search?q=pub:Maker", "https://play.google.com/store/search?q=pub:Maker"},
      {"itms-apps://itunes.apple.com/app/id123", "https://itunes.apple.com/app/id123"},
      {"amzn://apps/android?p=com.maker.tale",
       "https://www.amazon.com/gp/mas/dl/android?p=com.maker.tale"},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"ftp://example.com/x", nullptr},
      {"/usr/bin/xterm", nullptr},
      {"--help", nullptr},
      {"", nullptr},
      {"https://exa mple.com", nullptr},
      {"mailto:a@b.c\nBcc: x@y.z", nullptr},
      {"market://", "https://play.google.com/store/apps/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    opened.clear();
    LogCapture log;
    bool ok = engine::openURL(c.url);
    EXPECT_EQ(ok, c.opens != nullptr);
    if (c.opens) {
      EXPECT_EQ(opened, std::vector<std::string>{c.opens});
      EXPECT_TRUE(log.lines.empty());
    } else {
      EXPECT_TRUE(opened.empty());
      ASSERT_EQ(log.lines.size(), 1u);
      EXPECT_EQ(log.lines[0].find('\n'), std::string::npos);
    }
  }
}

TEST_F(LauncherTest, MailtoEncodesSubjectAndBody) {
  auto m = engine::mailtoAddress({"support@maker.com"}, "[Fabula] Hello & bye?", "Line one\nÁ=2%");
  ASSERT_TRUE(m);
  EXPECT_EQ(*m,
            "mailto:support@maker.com?subject=%5BFabula%5D%20Hello%20%26%20bye%3F&body=Line%20one%"
            "0D%0A%C3%81%3D2%25");
  EXPECT_EQ(engine::mailtoAddress({"a@b.c", "d@e.f"}, ""), "mailto:a@b.c,d@e.f");
  EXPECT_EQ(engine::percentEncode("a\r\nb"), "a%0D%0Ab");

  for (const char* bad :
       {"no-at-sign", "a@b.c?cc=evil@x.y", "a b@c.d", "@host", "a@", "a@b@c", "x@y.z&body=spam"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(engine::mailtoAddress({bad}, "s"));
    LogCapture log;
    EXPECT_FALSE(engine::openEmail({bad}, "s"));
    EXPECT_EQ(log.lines.size(), 1u);
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(engine::openEmail({"support@maker.com"}, "[Fabula] Support"));
  EXPECT_EQ(opened,
            std::vector<std::string>{"mailto:support@maker.com?subject=%5BFabula%5D%20Support"});
}

TEST_F(LauncherTest, RatingOpensTheStorePageOfAllowedStores) {
  EXPECT_TRUE(engine::requestRating("google", "com.maker.tale", {"google", "amazon"}));
  EXPECT_TRUE(engine::requestRating("amazon", "com.maker.tale", {"google", "amazon"}));
  LogCapture log;
  EXPECT_FALSE(engine::requestRating("apple", "123", {"google", "amazon"}));
  EXPECT_FALSE(engine::requestRating("steam", "x"));
  EXPECT_FALSE(engine::requestRating("google", ""));
  EXPECT_EQ(log.lines.size(), 3u);
  EXPECT_EQ(opened, (std::vector<std::string>{
                        "https://play.google.com/store/apps/details?id=com.maker.tale",
                        "https://www.amazon.com/gp/mas/dl/android?p=com.maker.tale"}));
  EXPECT_EQ(engine::storePageAddress("apple", "123"), "https://apps.apple.com/app/id123");
  EXPECT_EQ(engine::storePageAddress("google", "a&b"),
            "https://play.google.com/store/apps/details?id=a%26b");
}

// The real launcher with a stand-in xdg-open first on PATH: the address must arrive as one
// argument, untouched, and nothing in it may run.
TEST(DesktopLauncher, PassesTheAddressAsOneArgumentWithoutAShell) {
  fs::path dir = fs::path(FABULA_TEST_OUT) / "launcher";
  fs::remove_all(dir);
  fs::create_directories(dir / "bin");
  fs::path got = dir / "argv.txt";
  fs::path pwned = dir / "pwned";
  {
    std::ofstream s(dir / "bin" / "xdg-open");
    s << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << got.string() << ".part'\nmv '"
      << got.string() << ".part' '" << got.string() << "'\n";
  }
  fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", ((dir / "bin").string() + ":" + oldPath).c_str(), 1);
  std::string address =
      "https://example.com/?a=$(id>" + pwned.string() + ")&b=`id>" + pwned.string() + "`;c='x'|id";
  bool ok = engine::openURL(address);
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(ok);
  for (int i = 0; i < 500 && !fs::exists(got); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(engine::readFile(got.string()).value_or("(not run)"), "1|" + address + "|");
  EXPECT_FALSE(fs::exists(pwned));
}

TEST(DesktopLauncher, NoXdgOpenGivesOneLine) {
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", "/nonexistent", 1);
  LogCapture log;
  bool ok = engine::spawnDesktopOpen("https://example.com");
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_FALSE(ok);
  EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
