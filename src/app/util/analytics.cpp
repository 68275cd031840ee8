// Usage events: parameter records, the Android-only start, and the hand-over to the sink.
#include "app/util/analytics.h"

namespace fabula {
namespace {

// Keeps one sink and one started flag for the whole process and passes usage events to that sink.
// The two are independent: init() starts the sink's service only on Android, but logEvent() never
// looks at the flag, so events reach the sink on other platforms and before init() as well.
struct State {
  std::shared_ptr<UsageEventSink> sink;
  bool started = false;
};

State& state() {
  static State s;
  return s;
}

UsageEventSink& sink() {
  auto& s = state();
  // Made on first use, so a sink set beforehand keeps the default from being created, and a null
  // one brings it back here.
  if (!s.sink) s.sink = std::make_shared<LocalUsageSink>();
  return *s.sink;
}

}  // namespace

void Analytics::init(std::string_view platformName, const std::string& analyticsKey) {
  if (platformName != "Android") return;
  sink().start(analyticsKey);
  state().started = true;
}

bool Analytics::isStarted() { return state().started; }

void Analytics::logEvent(std::string_view name, const std::optional<EventParams>& params) {
  // An absent record becomes a null pointer; otherwise the pointer refers to the caller's record,
  // which is sure to last only for this call.
  sink().logEvent(name, params ? &*params : nullptr);
}

void Analytics::setSink(std::shared_ptr<UsageEventSink> s) { state().sink = std::move(s); }

void Analytics::reset() {
  state().started = false;
  state().sink.reset();
}

EventParams Analytics::openAppParams(const std::string& language) {
  return {{"language", language}};
}

EventParams Analytics::startReadingParams(const std::string& taleMode,
                                          const std::string& textLanguage,
                                          const std::string& voiceLanguage) {
  return {
      {"tale_mode", taleMode},
      {"text_language", textLanguage},
      {"voice_language", voiceLanguage},
      {"language_mode", voiceLanguage == textLanguage ? "same_languages" : "different_languages"}};
}

EventParams Analytics::startPuzzleParams(int rows, int columns, bool isCustom) {
  return {{"level", std::to_string(rows) + "x" + std::to_string(columns)},
          {"is_custom", isCustom ? "true" : "false"}};
}

EventParams Analytics::bannerParams(const std::string& bannerId) {
  return {{"bannerId", bannerId}};
}

}  // namespace fabula
