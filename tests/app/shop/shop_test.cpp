// The promotions screen against a real server on 127.0.0.1: the feed over HTTP and HTTPS,
// the banners as their pictures arrive, the store's link through the parental gate, and
// every way the feed or a picture can fail.
#include <gtest/gtest.h>

#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "app/scenes/alertpopup.h"
#include "app/scenes/parentalgate.h"
#include "support.h"

namespace {

using namespace shoptest;

// ---- The main path, over plain HTTP and HTTPS alike.

class ShopOverBoth : public ShopTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    // ShopTest::SetUp has already chosen the plain server. This second call moves both the feed
    // address and `server`, so the pictures that img() names come from the same server as the
    // feed. The TLS run can connect because startAt trusts that server's certificate.
    useServer(GetParam() ? *tls : *plain);
  }
};

// The Spanish entry comes first in the feed, yet the English banner is still called banner1: the
// number counts places within the chosen language, not within the whole feed.
TEST_P(ShopOverBoth, OnlyTheInterfaceLanguagesBannersAreShownAndSaved) {
  writeFeed(feed(language("es", banner("es-only", img("w=716&h=90"))) +
                 language("en", banner("en-one", img("w=716&h=150")))));
  openShop();
  EXPECT_EQ(sink->count("enter_shop"), 1);
  ASSERT_TRUE(waitFor([&] { return bannersShown() == 1; }));
  settle();
  EXPECT_EQ(bannerNames(), std::vector<std::string>{"banner1"});
  const auto& b = shop()->banners()[0];
  EXPECT_FLOAT_EQ(b->x(), 0);
  EXPECT_FLOAT_EQ(b->y(), 20);
  EXPECT_FLOAT_EQ(b->height(), 150);
  // The lower edge of the last banner: its top at 20 plus its height of 150.
  EXPECT_FLOAT_EQ(shop()->bottomOffset(), 170);
  EXPECT_EQ(filesIn(temp), std::vector<std::string>{"banner1.png"});
  EXPECT_EQ(scenes().getSceneName("overlay"), "");
}

// The first banner's picture is held back for 1.5 s, so the second is placed first, at 20. It is
// 100 high, and a gap of 20 puts the late one at 20 + 100 + 20 = 140, ending at 140 + 200 = 340.
// Names and files keep the feed's numbering, which is why banner2 stands above banner1.
TEST_P(ShopOverBoth, BannersStackInTheOrderTheirPicturesArrive) {
  writeFeed(feed(language(
      "en", banner("slow", img("w=716&h=200&delay=1500")) + banner("fast", img("w=716&h=100")))));
  openShop();
  ASSERT_TRUE(waitFor([&] { return bannersShown() == 2; }));
  EXPECT_EQ(bannerNames(), (std::vector<std::string>{"banner2", "banner1"}));
  EXPECT_FLOAT_EQ(shop()->banners()[0]->y(), 20);
  EXPECT_FLOAT_EQ(shop()->banners()[1]->y(), 140);
  EXPECT_FLOAT_EQ(shop()->bottomOffset(), 340);
  EXPECT_EQ(filesIn(temp), (std::vector<std::string>{"banner1.png", "banner2.png"}));
}

// The parameter picks the server: false is plain HTTP and true is TLS. The lambda turns it into
// the readable end of the test's name.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, ShopOverBoth, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "https" : "http"; });

// The language is there but lists no banners, so nothing covers the home button and no alert opens
// over the screen.
TEST_F(ShopTest, TheScrollViewReachesTheCanvasBottomAndHomeOrBackLeadsHome) {
  writeFeed(feed(language("en", "")));
  openShop();
  harness->wait(400);
  ASSERT_TRUE(shop() && shop()->scrollView());
  EXPECT_FLOAT_EQ(shop()->scrollView()->height(), 1152);
  EXPECT_FLOAT_EQ(shop()->scrollView()->width(), 716);
  auto home = shop()->sceneLayer()->getItemById("homebutton");
  ASSERT_TRUE(home);
  const engine::Point p = canvasPoint(home->item->pDisplayGroup);
  harness->tap(p.x, p.y);
  harness->tap(p.x, p.y);  // during the fade: nothing more
  EXPECT_EQ(plays("tap"), 1);
  ASSERT_TRUE(runUntil([&] { return scenes().getSceneName("current") == "choosepuzzle"; }));

  // The back key leaves the same way.
  openShop();
  // The fade into the screen must be over before the key is pressed, or the press would fall into
  // the transition and test something else.
  ASSERT_TRUE(runUntil([&] { return !scenes().isTransitioning(); }));
  harness->key("back");
  harness->key("back");
  ASSERT_TRUE(runUntil([&] { return scenes().getSceneName("current") == "choosepuzzle"; }));
  // The count runs on from the first half: one tap sound from the home button and one from the
  // back key. The second press of each pair, made while the screen is already leaving, adds none.
  EXPECT_EQ(plays("tap"), 2);
}

// A picture wider than the column is shown at the column's width (a sharper one for dense
// screens), keeping its shape.
TEST_F(ShopTest, WidePicturesAreFittedToTheColumn) {
  // Twice the column's width, so both sides are halved: 1432 x 400 becomes 716 x 200, and the
  // bottom edge lies at 20 + 200 = 220.
  writeFeed(feed(language("en", banner("wide", img("w=1432&h=400")))));
  openShop();
  ASSERT_TRUE(waitFor([&] { return bannersShown() == 1; }));
  EXPECT_FLOAT_EQ(shop()->banners()[0]->width(), 716);
  EXPECT_FLOAT_EQ(shop()->banners()[0]->height(), 200);
  EXPECT_FLOAT_EQ(shop()->bottomOffset(), 220);
}

// ---- The store's link, through the gate.

struct StoreCase {
  // Goes into fabula::gStore before the screen opens, and also names the test, so it may hold only
  // characters that are valid in a test name.
  const char* store;
  const char* opened;  // what the desktop is given after the gate; null: the tap does nothing
};

class ShopStores : public ShopTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(ShopStores, TheStoresLinkOpensOnlyAfterTheGate) {
  fabula::gStore = GetParam().store;
  // The banner carries the links of all three stores in every run, so what opens depends on gStore
  // alone.
  writeFeed(feed(
      language("en", banner("tale2", img("w=716&h=200"),
                            "<googleplaylink target=\"market://details?id=com.quillabee.tale2\"/>"
                            "<applestorelink target=\"itms-apps://apps.apple.com/app/id42\"/>"
                            "<amazonstorelink target=\"https://www.amazon.com/dp/B0TALE2\"/>"))));
  openShop();
  ASSERT_TRUE(waitFor([&] { return bannersShown() == 1; }));
  harness->wait(400);
  tapBanner(0);
  harness->wait(400);
  EXPECT_EQ(plays("tap"), 0) << "a banner makes no tap sound";
  // For a store without a link of its own the tap must leave no trace at all: no event, no gate,
  // nothing opened. The rest of the test needs an open gate, so it ends here.
  if (!GetParam().opened) {
    EXPECT_EQ(sink->count("click_banner"), 0);
    EXPECT_EQ(scenes().getSceneName("overlay"), "");
    EXPECT_TRUE(opened.empty());
    return;
  }
  ASSERT_EQ(sink->count("click_banner"), 1);
  EXPECT_EQ(sink->last("click_banner")->params, (fabula::EventParams{{"bannerId", "tale2"}}));
  ASSERT_EQ(scenes().getSceneName("overlay"), "parentalgate");
  EXPECT_TRUE(opened.empty()) << "nothing opens before the gate is passed";
  auto gate = std::dynamic_pointer_cast<fabula::ParentalGate>(scenes().getScene("parentalgate"));
  ASSERT_TRUE(gate);
  // The gate does not take digits from its first frame. Any given before isAccepting() could be
  // lost, and the wait for `opened` would then run out.
  ASSERT_TRUE(runUntil([&] { return gate->isAccepting(); }));
  // The expected digits are read from the gate itself and handed to its button handler in order,
  // so the test depends neither on the challenge drawn nor on where the buttons lie.
  for (int digit : gate->challenge()) gate->onTapButton(digit);
  ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened, std::vector<std::string>{GetParam().opened});
  ASSERT_EQ(sink->count("goto_banner_link"), 1);
  // Both events must carry the same parameters, here the banner's keyword as bannerId, so that a
  // click and the visit that follows can be matched.
  EXPECT_EQ(sink->last("goto_banner_link")->params, sink->last("click_banner")->params);
  EXPECT_EQ(sink->events.back().name, "goto_banner_link");
}

INSTANTIATE_TEST_SUITE_P(
    EachStore, ShopStores,
    ::testing::Values(
        StoreCase{"google", "https://play.google.com/store/apps/details?id=com.quillabee.tale2"},
        StoreCase{"apple", "https://apps.apple.com/app/id42"},
        StoreCase{"amazon", "https://www.amazon.com/dp/B0TALE2"}, StoreCase{"other", nullptr}),
    [](const auto& info) { return std::string(info.param.store); });

// The feed has a link, but for another store. It must not be used in place of the missing one, so
// the tap is neither counted nor answered with the gate.
TEST_F(ShopTest, ABannerWithoutTheStoresLinkIgnoresTaps) {
  fabula::gStore = "apple";
  writeFeed(feed(language("en", banner("android-only", img("w=716&h=200"),
                                       "<googleplaylink target=\"market://details?id=a\"/>"))));
  openShop();
  ASSERT_TRUE(waitFor([&] { return bannersShown() == 1; }));
  harness->wait(400);
  tapBanner(0);
  harness->wait(400);
  EXPECT_EQ(sink->count("click_banner"), 0);
  EXPECT_EQ(scenes().getSceneName("overlay"), "");
}

TEST_F(ShopTest, AGateLeftUnpassedOpensNothing) {
  writeFeed(feed(language(
      "en", banner("tale2", img("w=716&h=200"), "<googleplaylink target=\"https://x.org/a\"/>"))));
  openShop();
  ASSERT_TRUE(waitFor([&] { return bannersShown() == 1; }));
  harness->wait(400);
  // Two rounds show that closing the gate leaves the banner usable: the second tap opens the gate
  // again. Each round waits for the overlay to be gone, since the next tap has to reach the banner
  // beneath it. That gives two clicks counted and no visit.
  for (int attempt = 0; attempt < 2; ++attempt) {
    tapBanner(0);
    harness->wait(400);
    auto gate = std::dynamic_pointer_cast<fabula::ParentalGate>(scenes().getScene("parentalgate"));
    ASSERT_TRUE(gate);
    gate->close();
    ASSERT_TRUE(runUntil([&] { return scenes().getSceneName("overlay").empty(); }));
  }
  EXPECT_EQ(sink->count("click_banner"), 2);
  EXPECT_EQ(sink->count("goto_banner_link"), 0);
  EXPECT_TRUE(opened.empty());
}

// Links the feed gives that are no web or store address: shown, never opened.
TEST_F(ShopTest, LinksWithOtherSchemesNeverOpen) {
  const char* links[] = {"javascript:alert(1)", "file:///etc/passwd", "mailto:kid@example.org",
                         "intent://x#Intent;end", "sms:+100"};
  std::string banners;
  for (const char* l : links)
    banners +=
        banner("bad", img("w=716&h=60"), std::string("<googleplaylink target=\"") + l + "\"/>");
  writeFeed(feed(language("en", banners)));
  openShop();
  ASSERT_TRUE(waitFor([&] { return bannersShown() == std::size(links); }));
  harness->wait(400);
  // Five banners 60 high with gaps of 20 end at 20 + 5 * 60 + 4 * 20 = 400, well within the scroll
  // view, so each can be tapped without scrolling.
  for (size_t i = 0; i < std::size(links); ++i) tapBanner(i);
  harness->wait(400);
  EXPECT_EQ(sink->count("click_banner"), 0);
  EXPECT_TRUE(opened.empty());
  // One line for each refused link, written when the feed is read. The taps above add none.
  EXPECT_EQ(linesWith("which is not a web or store address"), static_cast<int>(std::size(links)));
}

// ---- The feed cannot be had: the alert, whose button leads home.

struct FeedFailure {
  const char* name;
  // Runs after SetUp and before the screen opens, so it can replace the server, the feed or the
  // settings that startAt has prepared.
  std::function<void(ShopTest&)> arrange;
  const char* line;  // part of the one console line that says why
};

// The using lines make protected members of ShopTest public here, because the arrange functions
// below are plain lambdas outside the class. They receive a ShopTest& and cast it down, which
// holds because TEST_P derives its tests from this class.
class ShopFeedFailures : public ShopTest, public ::testing::WithParamInterface<FeedFailure> {
 public:
  using ShopTest::plain;
  using ShopTest::tls;
  using ShopTest::useServer;
  using ShopTest::writeFeed;
};

TEST_P(ShopFeedFailures, ShowTheConnectionAlertWhoseButtonLeadsHome) {
  GetParam().arrange(*this);
  openShop();
  // The limit is 20 s of real time instead of the usual 15, which leaves room for the server that
  // drips its answer until the client gives up on it.
  ASSERT_TRUE(waitFor([&] { return scenes().getSceneName("overlay") == "alertpopup"; }, 20000));
  EXPECT_EQ(bannersShown(), 0u);
  EXPECT_EQ(linesWith(GetParam().line), 1);
  // Counts both tags together: a failure reported by the network layer must not be reported a
  // second time by the screen.
  EXPECT_EQ(linesWith("[net]") + linesWith("[Shop]"), 1) << "one line, no more";
  harness->wait(1300);
  auto alert = std::dynamic_pointer_cast<fabula::AlertPopup>(scenes().getScene("alertpopup"));
  ASSERT_TRUE(alert && alert->sceneLayer());
  auto message = std::static_pointer_cast<fabula::SimpleTextItem>(
      alert->sceneLayer()->getItemById("message")->item);
  // Compared through the translation table, so the check follows the interface language instead of
  // fixing one wording.
  EXPECT_EQ(message->pMultiLineText->text(), fabula::_->t(fabula::Shop::kConnectionMessage));
  const engine::Point p =
      canvasPoint(alert->sceneLayer()->getItemById("playbutton")->item->pDisplayGroup);
  harness->tap(p.x, p.y);
  ASSERT_TRUE(runUntil([&] { return scenes().getSceneName("current") == "choosepuzzle"; }));
}

// NotFound arranges nothing: startAt has removed the feed file that an earlier test may have left,
// so the /files/ route has nothing to give and answers 404.
INSTANTIATE_TEST_SUITE_P(
    EachWay, ShopFeedFailures,
    ::testing::Values(
        FeedFailure{"NoAnswer",
                    [](ShopTest&) {
                      // The address is put together by hand because no server stands behind it:
                      // closedPort() supplies a port on which the connection is to fail.
                      fabula::appSettings().feedBase =
                          "http://127.0.0.1:" + std::to_string(testnet::closedPort()) + "/";
                    },
                    "[net] GET"},
        FeedFailure{"NotFound", [](ShopTest&) {}, "HTTP status 404"},
        FeedFailure{"ServerError",
                    [](ShopTest& t) {
                      static_cast<ShopFeedFailures&>(t).useServer(*ShopFeedFailures::plain,
                                                                  "/status/500/");
                    },
                    "HTTP status 500"},
        FeedFailure{"EmptyBody",
                    [](ShopTest& t) { static_cast<ShopFeedFailures&>(t).writeFeed(""); },
                    "answered with nothing"},
        FeedFailure{"OverOneMegabyte",
                    [](ShopTest& t) {
                      // The feed is well formed and merely padded with 1,100,000 spaces, so its
                      // size is the only reason to refuse it. That is above 1 MB whether counted
                      // as 1,000,000 or 1,048,576 bytes.
                      static_cast<ShopFeedFailures&>(t).writeFeed(
                          feed(language("en", std::string(1100000, ' '))));
                    },
                    "larger than 1 MB"},
        FeedFailure{"RedirectToAnotherScheme",
                    [](ShopTest& t) {
                      static_cast<ShopFeedFailures&>(t).useServer(*ShopFeedFailures::plain,
                                                                  "/to-ftp/");
                    },
                    "not http or https"},
        FeedFailure{"OneByteASecond",
                    [](ShopTest& t) {
                      static_cast<ShopFeedFailures&>(t).useServer(*ShopFeedFailures::plain,
                                                                  "/drip/");
                    },
                    "too slowly"},
        FeedFailure{"NotHttpAtAll",
                    [](ShopTest&) {
                      fabula::appSettings().feedBase = ShopFeedFailures::plain->garbageUrl().substr(
                          0, ShopFeedFailures::plain->garbageUrl().rfind('/') + 1);
                    },
                    "[net] GET"},
        FeedFailure{"UntrustedCertificate",
                    [](ShopTest& t) {
                      // Takes back the certificate that startAt has trusted, so the TLS server is
                      // now unknown to the client. The next test's startAt trusts it again.
                      engine::net::setTrustedCertificates({});
                      static_cast<ShopFeedFailures&>(t).useServer(*ShopFeedFailures::tls);
                    },
                    "[net] GET"},
        FeedFailure{"OutsideHostInAHeadlessRun",
                    [](ShopTest&) { fabula::appSettings().feedBase = "https://apps.example.com/"; },
                    "reaches only this machine"},
        FeedFailure{"NotAWebAddress",
                    [](ShopTest&) { fabula::appSettings().feedBase = "file:///etc/"; },
                    "only http and https"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Feeds that give nothing to show: an empty screen, one line, no alert.

TEST_F(ShopTest, FeedsWithNothingToShowLeaveTheScreenEmpty) {
  const std::string cases[] = {
      "<banners><language id=\"en\"><banner>",                // malformed
      "<feed/>",                                              // no banners
      feed(language("es", banner("es", img("w=716&h=90")))),  // no entry for the language
      feed(language("en", "")),                               // no banners for it
  };
  for (const auto& body : cases) {
    SCOPED_TRACE(body);
    // The captured lines pile up over the whole test; without this the count of "[Shop]" lines
    // would include those of the cases before.
    lines.clear();
    writeFeed(body);
    openShop();
    settle();
    ASSERT_TRUE(shop());
    EXPECT_EQ(bannersShown(), 0u);
    EXPECT_EQ(scenes().getSceneName("overlay"), "");
    EXPECT_EQ(linesWith("[Shop]"), 1);
    EXPECT_TRUE(filesIn(temp).empty());
    scenes().gotoScene("choosepuzzle");
    // Waits until the old screen is gone as well as the fade, so that the next round's openShop()
    // starts a new screen with the new feed.
    runUntil([&] { return !scenes().isTransitioning() && !shop(); });
  }
}

// ---- Pictures that fail: one line each, the others shown, nothing kept or written elsewhere.

TEST_F(ShopTest, FailedPicturesAreLeftOutAndTheRestShown) {
  auto url = [&](const std::string& path) { return server->url(path); };
  // Nine banners, of which the first seven each fail for a reason of their own and the last two
  // are good. The place in the feed gives the number, so the survivors are banner8 and banner9.
  // Some failures show only in the answer (status, size, kind of data), some in the picture's
  // claimed dimensions, and the last in the address itself.
  writeFeed(feed(language(
      "en", banner("text", url("/ok")) + banner("missing", url("/missing")) +
                banner("six-mb", url("/bytes?n=6000000")) +
                banner("claims-wide", url("/png-claiming?w=5000&h=10")) +
                banner("tall", img("w=2&h=4097")) + banner("to-ftp", url("/to-ftp")) +
                banner("script", "javascript:alert(1)") +
                // Names the feed gives never name the files: the keyword and the address try.
                banner("../../escape", img("w=716&h=80&name=../../../escape.png")) +
                banner("good", img("w=716&h=120")))));
  openShop();
  settle();
  ASSERT_TRUE(shop());
  EXPECT_EQ(linesWith("Network error - Downloading banner failed"), 7);
  for (const char* why :
       {"not a PNG, JPEG, GIF or BMP", "HTTP status 404", "larger than 5 MB", "5000 x 10 pixels",
        "2 x 4097 pixels", "not http or https", "not a web address"})
    EXPECT_EQ(linesWith(why), 1) << why;
  // Sorted because banners stand in the order their pictures arrive, which is not fixed for two
  // requests under way together.
  auto shown = bannerNames();
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"banner8", "banner9"}));
  EXPECT_EQ(filesIn(temp), (std::vector<std::string>{"banner8.png", "banner9.png"}));
  // Where files would turn up if the feed's text were used for their names: from `temp`, the
  // keyword "../../escape" leads two folders up.
  EXPECT_FALSE(fs::exists(temp.parent_path() / "escape.png"));
  EXPECT_FALSE(fs::exists(temp.parent_path().parent_path() / "escape"));
  EXPECT_EQ(scenes().getSceneName("overlay"), "");
}

TEST_F(ShopTest, TenThousandBannersAreCutToFifty) {
  std::string banners;
  for (int i = 1; i <= 10000; ++i) banners += banner("b" + std::to_string(i), img("w=8&h=4"));
  writeFeed(feed(language("en", banners)));
  openShop();
  ASSERT_TRUE(waitFor([&] { return bannersShown() == 50; }, 30000));
  // Reaching fifty does not prove the count stops there. Once every request has been answered, a
  // fifty-first banner would have shown up.
  settle();
  EXPECT_EQ(bannersShown(), 50u);
  EXPECT_EQ(linesWith("lists 10000 banners"), 1);
  EXPECT_EQ(filesIn(temp).size(), 50u);
}

TEST_F(ShopTest, PicturesPastTheScreensBudgetAreRefusedBeforeDecoding) {
  // Each claims 4000 x 4000 (allowed alone); together they pass the budget.
  writeFeed(feed(language("en", banner("a", server->url("/png-claiming?w=4000&h=4000")) +
                                    banner("b", server->url("/png-claiming?w=4000&h=4000")))));
  openShop();
  settle();
  // One picture claims 16 million pixels and two claim 32 million. Both fail, but only one because
  // of the budget. The claims are added up although neither picture ends up on the screen.
  EXPECT_EQ(linesWith("Network error - Downloading banner failed"), 2);
  EXPECT_EQ(linesWith("megapixels together"), 1);
  EXPECT_EQ(bannersShown(), 0u);
}

// ---- Answers after the screen was left.

TEST_F(ShopTest, PicturesArrivingAfterTheScreenWasLeftAreDropped) {
  writeFeed(feed(language("en", banner("slow", img("w=716&h=100&delay=1500")))));
  openShop();
  harness->wait(400);  // the feed has been asked for; its picture takes 1.5 s
  // One request pending means the feed has been answered and only the delayed picture is under
  // way, which is the moment this test wants to leave at.
  ASSERT_TRUE(waitFor([&] { return engine::net::client().pending() == 1; }));
  scenes().gotoScene("choosepuzzle", engine::SceneOptions{.effect = "fade", .time = 300});
  ASSERT_TRUE(runUntil([&] { return !shop(); }));
  // The late answer arrives during this wait, with the screen already destroyed. It must be
  // dropped without a failure line, as leaving is no network error.
  settle();
  EXPECT_EQ(scenes().getSceneName("current"), "choosepuzzle");
  EXPECT_EQ(linesWith("Network error"), 0);
}

TEST_F(ShopTest, AFeedArrivingAfterTheScreenWasLeftShowsNoAlert) {
  useServer(*plain, "/slowfiles/");  // answers after 1.5 s, with a 404
  openShop();
  harness->wait(400);
  scenes().gotoScene("choosepuzzle", engine::SceneOptions{.effect = "fade", .time = 300});
  ASSERT_TRUE(runUntil([&] { return !shop(); }));
  settle();
  // The same 404 raises the alert in the NotFound case above. Here the screen that would show it
  // is gone, and an alert now would cover the scene the player went to.
  EXPECT_EQ(scenes().getSceneName("overlay"), "");
  EXPECT_EQ(scenes().getSceneName("current"), "choosepuzzle");
}

// ---- The screen filled with the sample feed's banners, drawn at three device sizes (the
// shots land in the test output folder).

class ShopShots : public ShopTest, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  // Replaces ShopTest::SetUp instead of extending it: that one would start the device at 750 x
  // 1334, and startAt is meant to run once, with this test's size.
  void SetUp() override { startAt(GetParam().first, GetParam().second); }
};

TEST_P(ShopShots, TheSampleFeedFillsTheColumn) {
  const fs::path sample = fs::path(FABULA_SOURCE_DIR) / "tools/feed/site/banners/en";
  std::string banners;
  for (const char* app : {"lunalantern", "puzzlemeadow", "littleorchestra"}) {
    // The files folder is shared by the tests of this program, so the second and third device
    // sizes find the copies of the first. Without overwriting, copy_file would throw on them.
    fs::copy_file(sample / (std::string(app) + ".png"),
                  base / "files" / (std::string(app) + ".png"),
                  fs::copy_options::overwrite_existing);
    banners += banner(app, server->url(std::string("/files/") + app + ".png"),
                      "<googleplaylink target=\"market://details?id=com.quillabee.x\"/>");
  }
  writeFeed(feed(language("en", banners)));
  openShop();
  ASSERT_TRUE(waitFor([&] { return bannersShown() == 3; }));
  harness->wait(500);
  // The same figures are expected at all three device sizes: banners are measured in the layout's
  // units, not in the device's pixels.
  for (const auto& b : shop()->banners()) {
    EXPECT_FLOAT_EQ(b->width(), 716);  // the double-size pictures, fitted
    EXPECT_FLOAT_EQ(b->height(), 240);
  }
  const std::string name =
      "shop-" + std::to_string(GetParam().first) + "x" + std::to_string(GetParam().second) + ".png";
  fs::create_directories(FABULA_TEST_OUT);
  EXPECT_FALSE(harness->shot((fs::path(FABULA_TEST_OUT) / name).string()).empty());
}

INSTANTIATE_TEST_SUITE_P(Devices, ShopShots,
                         ::testing::Values(std::pair{750, 1334}, std::pair{1536, 2048},
                                           std::pair{1125, 2436}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

}  // namespace
