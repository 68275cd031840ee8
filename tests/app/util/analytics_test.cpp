// Usage events: parameter records, the Android-only start, and the local JSON-lines file.
#include "app/util/analytics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/folders.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;
using fabula::Analytics;
using fabula::EventParams;

namespace {

struct Recorded {
  std::string name;
  std::optional<EventParams> params;
};

class RecordingSink : public fabula::UsageEventSink {
 public:
  void start(const std::string& key) override { startedWith.push_back(key); }
  void logEvent(std::string_view name, const EventParams* params) override {
    // The parameters arrive by pointer, so they are copied instead of keeping an address that may
    // not outlive the call. An empty optional records that the event had no parameters, which
    // differs from an empty record.
    events.push_back(
        {std::string(name), params ? std::optional<EventParams>(*params) : std::nullopt});
  }
  std::vector<std::string> startedWith;
  std::vector<Recorded> events;
};

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Analytics keeps its state in static members, so a sink or a start from one test would reach
    // the next. Resetting both here and in TearDown also protects tests outside this fixture.
    Analytics::reset();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::string(FABULA_TEST_OUT) + "/" + info->name();
    fs::remove_all(dir);
    engine::folders().setDocumentsDir(dir);
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    engine::setLogSink({});
    Analytics::reset();
  }
  // Every line must be a complete JSON document, because parse throws on anything else. A missing
  // file gives an empty list, so the size checks in the tests fail cleanly.
  std::vector<nlohmann::json> fileEvents() const {
    std::vector<nlohmann::json> out;
    std::istringstream in(engine::readFile(dir + "/events.jsonl").value_or(""));
    for (std::string l; std::getline(in, l);) out.push_back(nlohmann::json::parse(l));
    return out;
  }
  std::string dir;
  std::vector<std::string> lines;
};

TEST_F(AnalyticsTest, ParameterRecords) {
  EXPECT_EQ(Analytics::startPuzzleParams(2, 2, true),
            (EventParams{{"level", "2x2"}, {"is_custom", "true"}}));
  EXPECT_EQ(Analytics::startPuzzleParams(6, 4, false),
            (EventParams{{"level", "6x4"}, {"is_custom", "false"}}));
  // The language mode is not passed in but follows from the two languages: "es" with "es" gives
  // same_languages, "es" with "en" gives different_languages.
  EXPECT_EQ(Analytics::startReadingParams("autoplay", "es", "es"),
            (EventParams{{"tale_mode", "autoplay"},
                         {"text_language", "es"},
                         {"voice_language", "es"},
                         {"language_mode", "same_languages"}}));
  EXPECT_EQ(Analytics::startReadingParams("readit", "es", "en").at("language_mode"),
            "different_languages");
  EXPECT_EQ(Analytics::openAppParams("fr"), (EventParams{{"language", "fr"}}));
  EXPECT_EQ(Analytics::bannerParams("cuentos2"), (EventParams{{"bannerId", "cuentos2"}}));
}

TEST_F(AnalyticsTest, StartedOnlyOnAndroidButEventsGoEverywhere) {
  auto rec = std::make_shared<RecordingSink>();
  Analytics::setSink(rec);
  // The platform name is compared exactly, so lower-case "android" and the empty text do not start
  // anything either.
  for (const char* platform : {"Linux", "iPhone OS", "android", ""}) {
    Analytics::init(platform, "KEY");
    EXPECT_FALSE(Analytics::isStarted()) << platform;
  }
  // The event is logged before any successful start and must still reach the sink, while the
  // sink's own start has not been called.
  Analytics::logEvent(fabula::events::kOpenApp, Analytics::openAppParams("es"));
  EXPECT_TRUE(rec->startedWith.empty());
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(rec->events[0].name, "open_app");

  Analytics::init("Android", "KEY-123");
  EXPECT_TRUE(Analytics::isStarted());
  EXPECT_EQ(rec->startedWith, std::vector<std::string>{"KEY-123"});
}

TEST_F(AnalyticsTest, BannerPairSendsTheSameRecordTwice) {
  auto rec = std::make_shared<RecordingSink>();
  Analytics::setSink(rec);
  // One record serves both events, so logging the first must leave it unchanged for the second.
  EventParams record = Analytics::bannerParams("quillabee");
  Analytics::logEvent(fabula::events::kClickBanner, record);
  Analytics::logEvent(fabula::events::kGotoBannerLink, record);
  ASSERT_EQ(rec->events.size(), 2u);
  EXPECT_EQ(rec->events[1].name, "goto_banner_link");
  EXPECT_EQ(rec->events[0].params, rec->events[1].params);
}

TEST_F(AnalyticsTest, LocalFileGetsOneJsonLinePerEvent) {
  // No sink is set after the reset, so this runs through the default one, which writes
  // events.jsonl in the documents folder.
  Analytics::init("Linux", "KEY");
  Analytics::logEvent(fabula::events::kOpenApp, Analytics::openAppParams("es"));
  Analytics::logEvent(fabula::events::kChoosePuzzle);
  Analytics::logEvent(fabula::events::kStartPuzzle, Analytics::startPuzzleParams(6, 4, false));
  // The byte 0xFF never occurs in valid UTF-8, and nlohmann's dump throws on such text by default.
  // The line must nevertheless be written, and in a form that fileEvents can parse again.
  Analytics::logEvent(fabula::events::kClickBanner, Analytics::bannerParams("bad \xff text"));
  auto got = fileEvents();
  // One line per event, in the order of logging; the indexes below depend on that order.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0]["event"], "open_app");
  EXPECT_EQ(got[0]["params"], nlohmann::json({{"language", "es"}}));
  EXPECT_FALSE(got[0].contains("key"));  // not started here
  EXPECT_EQ(got[1]["event"], "choose_puzzle");
  EXPECT_FALSE(got[1].contains("params"));  // no record: no params
  EXPECT_EQ(got[2]["params"]["level"], "6x4");
  EXPECT_EQ(got[3]["event"], "click_banner");  // a broken text does not stop the event
  EXPECT_TRUE(lines.empty());
}

TEST_F(AnalyticsTest, AndroidEventsCarryTheKey) {
  // The key given here must pass through the default sink's start to be written with the later
  // events; compare the Linux case, where the field is absent.
  Analytics::init("Android", "KEY-123");
  Analytics::logEvent(fabula::events::kOpenApp, Analytics::openAppParams("en"));
  auto got = fileEvents();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["key"], "KEY-123");
}

TEST_F(AnalyticsTest, UnwritableFileIsReportedOnce) {
  // The parent folders do not exist, so each write fails. Two events with one line in total show
  // that the failure is remembered and does not flood the log.
  Analytics::setSink(
      std::make_shared<fabula::LocalUsageSink>(dir + "/no/such/folder/events.jsonl"));
  Analytics::logEvent(fabula::events::kFinishTale);
  Analytics::logEvent(fabula::events::kFinishPuzzle);
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
