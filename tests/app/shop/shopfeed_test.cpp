// The banner feed reader on its own: the address, the language and store choice, positions,
// the cap on banners, links that must never open, and feeds that cannot be read.
#include "app/scenes/shopfeed.h"

#include <gtest/gtest.h>

#include "support/logcapture.h"

using fabula::ShopBanner;
using fabula::ShopFeed;

namespace {

// Takes the inside of the element as it stands, so a test can leave out the picture, give several
// or add links. Nothing is escaped.
std::string banner(const std::string& keyword, const std::string& inner) {
  return "<banner keyword=\"" + keyword + "\">" + inner + "</banner>";
}

TEST(ShopFeed, AddressStoreElementsAndOpenableLinks) {
  // The base address is accepted with or without its closing slash; the path is joined with
  // exactly one either way.
  EXPECT_EQ(ShopFeed::address("https://apps.example.com/", "chispa"),
            "https://apps.example.com/quillabee/morvantas/chispa.xml");
  EXPECT_EQ(ShopFeed::address("http://127.0.0.1:8000", "chispa"),
            "http://127.0.0.1:8000/quillabee/morvantas/chispa.xml");
  EXPECT_EQ(ShopFeed::linkElement("google"), "googleplaylink");
  EXPECT_EQ(ShopFeed::linkElement("apple"), "applestorelink");
  EXPECT_EQ(ShopFeed::linkElement("amazon"), "amazonstorelink");
  // Store names are matched exactly, so a capital letter already makes the store unknown, and an
  // unknown store has no link element.
  EXPECT_EQ(ShopFeed::linkElement("Google"), "");
  EXPECT_EQ(ShopFeed::linkElement(""), "");
  for (const char* ok : {"https://play.google.com/store/apps/details?id=a", "HTTP://x.org/",
                         "market://details?id=com.a", "itms-apps://apps.apple.com/app/id1",
                         "itms://apps.apple.com/app/id1", "amzn://apps/android?p=com.a"})
    EXPECT_TRUE(ShopFeed::isOpenableLink(ok)) << ok;
  for (const char* bad : {"mailto:a@b.org", "javascript:alert(1)", "file:///etc/passwd",
                          "intent://x#Intent;end", "ftp://x.org/", "data:text/html,hi", "https://",
                          "https://exa mple.org/", "", "market:details?id=a"})
    EXPECT_FALSE(ShopFeed::isOpenableLink(bad)) << bad;
}

TEST(ShopFeed, TheLanguagesBannersWithTheStoresLinkInFeedOrder) {
  // The English entry holds three traps: a banner with a link but no picture, which is skipped; a
  // banner whose first img has no src, so the second is used; and a further "en" entry, which is
  // ignored because the first one counts.
  const std::string feed =
      "<?xml version=\"1.0\"?><banners>"
      "<language id=\"es\">" +
      banner("es1", "<img src=\"http://h/es1.png\"/>") +
      "</language>"
      "<language id=\"en\">" +
      banner("first",
             "<img src=\"http://h/1.png\"/><googleplaylink target=\"market://details?id=one\"/>"
             "<applestorelink target=\"https://apps.apple.com/app/id1\"/>") +
      banner("noimage", "<googleplaylink target=\"https://x.org/\"/>") +
      banner("third", "<img/><img src=\"http://h/3.png\"/>") + "</language>" +
      "<language id=\"en\">" + banner("second-en", "<img src=\"http://h/x.png\"/>") +
      "</language></banners>";
  // The links expected for the two banners that remain, in order. An empty one means the banner is
  // shown but has nothing to open in that store.
  struct Case {
    const char* store;
    std::vector<std::string> links;
  } cases[] = {{"google", {"market://details?id=one", ""}},
               {"apple", {"https://apps.apple.com/app/id1", ""}},
               {"amazon", {"", ""}},
               {"somewhere", {"", ""}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.store);
    LogCapture log;
    auto got = ShopFeed::read(feed, "en", c.store);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].keyword, "first");
    EXPECT_EQ(got[0].imageUrl, "http://h/1.png");
    EXPECT_EQ(got[0].fileName(), "banner1.png");
    EXPECT_EQ(got[1].keyword, "third");  // the banner without a picture keeps its place
    EXPECT_EQ(got[1].imageUrl, "http://h/3.png");
    EXPECT_EQ(got[1].fileName(), "banner3.png");
    EXPECT_EQ((std::vector<std::string>{got[0].link, got[1].link}), c.links);
    // A banner without a picture or without a link for this store is normal in a feed, so neither
    // is worth a console line.
    EXPECT_TRUE(log.lines.empty());
  }
  auto spanish = ShopFeed::read(feed, "es", "google");
  ASSERT_EQ(spanish.size(), 1u);
  EXPECT_EQ(spanish[0].keyword, "es1");
  // Numbering starts afresh in each language, so both the Spanish and the English feed have a
  // banner1.png.
  EXPECT_EQ(spanish[0].fileName(), "banner1.png");
}

TEST(ShopFeed, FeedsWithNothingToShowSayWhyOnce) {
  struct Case {
    std::string body;
    const char* line;
  } cases[] = {
      {"<banners><language id=\"en\"><banner>", "cannot be read: XmlParser: unclosed banner"},
      {"</banners>", "cannot be read: XmlParser: nothing to close with banners"},
      {"not xml at all", "no \"banners\" element"},
      {"<feed><language id=\"en\"/></feed>", "no \"banners\" element"},
      {"<banners></banners>", "no \"banners\" element"},
      {"<banners><language id=\"es\"><banner><img src=\"http://h/1.png\"/></banner></language>"
       "</banners>",
       "nothing for the language \"en\""},
      {"<banners><language id=\"en\"></language></banners>", "lists no banners for \"en\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // A new capture for every body, so the single line asserted below belongs to this case alone.
    // The count is asserted before the first line is read, since with none there would be nothing
    // to index.
    LogCapture log;
    EXPECT_TRUE(ShopFeed::read(c.body, "en", "google").empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(c.line), std::string::npos) << log.lines[0];
  }
  // A language holding only banners without pictures shows nothing, quietly.
  LogCapture log;
  EXPECT_TRUE(
      ShopFeed::read("<banners><language id=\"en\"><banner/></language></banners>", "en", "google")
          .empty());
  EXPECT_TRUE(log.lines.empty());
}

TEST(ShopFeed, TenThousandBannersAreCutToFiftyWithOneLine) {
  std::string feed = "<banners><language id=\"en\">";
  for (int i = 1; i <= 10000; ++i)
    feed +=
        banner("b" + std::to_string(i), "<img src=\"http://h/" + std::to_string(i) + ".png\"/>");
  feed += "</language></banners>";
  LogCapture log;
  auto got = ShopFeed::read(feed, "en", "google");
  ASSERT_EQ(got.size(), static_cast<size_t>(ShopFeed::kMaxBanners));
  // The first fifty in feed order are kept, so the last one carries the number 50.
  EXPECT_EQ(got.back().fileName(), "banner50.png");
  // The cut is reported once with the full count, not once for each of the 9,950 banners left out.
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("lists 10000 banners"), std::string::npos) << log.lines[0];
}

TEST(ShopFeed, LinksThatMustNotOpenAreDroppedWithOneLineEach) {
  const char* bad[] = {"javascript:alert(1)", "file:///etc/passwd", "mailto:kid@example.org",
                       "intent://scan/#Intent;scheme=zxing;end"};
  std::string feed = "<banners><language id=\"en\">";
  for (const char* link : bad)
    feed += banner(
        "k", std::string("<img src=\"http://h/a.png\"/><googleplaylink target=\"") + link + "\"/>");
  feed += "</language></banners>";
  LogCapture log;
  auto got = ShopFeed::read(feed, "en", "google");
  // A refused link costs the banner only its link: all four are still returned, because each has a
  // picture.
  ASSERT_EQ(got.size(), std::size(bad));
  for (const auto& b : got) EXPECT_EQ(b.link, "") << "still shown, but taps do nothing";
  ASSERT_EQ(log.lines.size(), std::size(bad));
  // The lines follow the feed's order, so index 1 belongs to the second link, and the text names
  // the address that was refused.
  EXPECT_NE(log.lines[1].find("file:///etc/passwd"), std::string::npos) << log.lines[1];
  // Long outside text is cut short in the console.
  EXPECT_LT(ShopFeed::shown(std::string(100000, 'a')).size(), 200u);
  // The line break comes out as the four characters \x0a, so text from a feed cannot start a
  // console line of its own.
  EXPECT_EQ(ShopFeed::shown("a\nb"), "a\\x0ab");
}

}  // namespace
