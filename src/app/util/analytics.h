// Usage events: the fixed vocabulary of named events the app reports, and the one place they
// are handed to the sink. Fire-and-forget: nothing is read back and no failure reaches a screen.
// The remote service is started only on Android; on every platform the events go to the sink,
// by default the engine's local usage log.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/system/usage.h"

namespace fabula {

// A flat map of parameter names to texts; booleans are "true" / "false".
using EventParams = std::map<std::string, std::string>;

namespace events {
inline constexpr std::string_view kOpenApp = "open_app";
inline constexpr std::string_view kStartReading = "start_reading";
inline constexpr std::string_view kChoosePuzzle = "choose_puzzle";
inline constexpr std::string_view kStartPuzzle = "start_puzzle";
inline constexpr std::string_view kCustomPuzzleButton = "custom_puzzle_button";
inline constexpr std::string_view kShopButton = "shop_button";
inline constexpr std::string_view kFinishPuzzle = "finish_puzzle";
inline constexpr std::string_view kFinishTale = "finish_tale";
inline constexpr std::string_view kParentsArea = "parents_area";
inline constexpr std::string_view kMoreAppsButton = "more_apps_button";
inline constexpr std::string_view kRateItButton = "rate_it_button";
inline constexpr std::string_view kEnterShop = "enter_shop";
inline constexpr std::string_view kClickBanner = "click_banner";
inline constexpr std::string_view kGotoBannerLink = "goto_banner_link";
}  // namespace events

// Where events go.
class UsageEventSink {
 public:
  virtual ~UsageEventSink() = default;
  // Starts the remote service with the build's analytics key.
  virtual void start(const std::string& key) = 0;
  virtual void logEvent(std::string_view name, const EventParams* params) = 0;
};

// The engine's local usage log: one JSON object per line in "events.jsonl" in the documents
// folder (or at the given path), nothing sent anywhere.
class LocalUsageSink : public UsageEventSink {
 public:
  explicit LocalUsageSink(std::string path = {}) : pLog(std::move(path)) {}
  void start(const std::string& key) override { pLog.start(key); }
  void logEvent(std::string_view name, const EventParams* params) override {
    pLog.logEvent(name, params);
  }
  std::string path() const { return pLog.path(); }

 private:
  engine::UsageLog pLog;
};

class Analytics {
 public:
  // Starts the service only when the platform reports its name as "Android".
  static void init(std::string_view platformName, const std::string& analyticsKey);
  static bool isStarted();
  static void logEvent(std::string_view name,
                       const std::optional<EventParams>& params = std::nullopt);
  // Replaces the sink (tests, the headless runner). Null restores the default file sink.
  static void setSink(std::shared_ptr<UsageEventSink> sink);
  static void reset();  // forgets the start, for tests

  // The parameter records of the events that have them.
  static EventParams openAppParams(const std::string& language);
  static EventParams startReadingParams(const std::string& taleMode,
                                        const std::string& textLanguage,
                                        const std::string& voiceLanguage);
  // The level is written as rows "x" columns: 6 rows and 4 columns give "6x4".
  static EventParams startPuzzleParams(int rows, int columns, bool isCustom);
  static EventParams bannerParams(const std::string& bannerId);

  static constexpr std::string_view kEventsFile = "events.jsonl";
};

}  // namespace fabula
