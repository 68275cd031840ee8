// Usage events: parameter records, the Android-only start, and the local JSON-lines sink.
#include "app/util/analytics.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/system/folders.h"

namespace fabula {
namespace {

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
  if (!s.sink) s.sink = std::make_shared<JsonLinesEventSink>();
  return *s.sink;
}

}  // namespace

void JsonLinesEventSink::start(const std::string& key) {
  // No remote service is linked into this build: nothing leaves the machine.
}

std::string JsonLinesEventSink::path() const {
  return pPath.empty() ? engine::folders().path(engine::Folder::Documents, Analytics::kEventsFile) : pPath;
}

void JsonLinesEventSink::logEvent(std::string_view name, const EventParams* params) {
  nlohmann::json line = {{"event", name}};
  if (params) line["params"] = *params;
  const std::string file = path();
  std::ofstream out(file, std::ios::app | std::ios::binary);
  if (out) out << line.dump() << '\n';
  if (!out && !pReportedFailure) {
    // Once only: events are fire-and-forget and must not flood the console.
    pReportedFailure = true;
    engine::log("[Analytics] - Warning: cannot write usage events to " + file);
  }
}

void Analytics::init(std::string_view platformName, const std::string& analyticsKey) {
  if (platformName != "Android") return;
  sink().start(analyticsKey);
  state().started = true;
}

bool Analytics::isStarted() { return state().started; }

void Analytics::logEvent(std::string_view name, const std::optional<EventParams>& params) {
  sink().logEvent(name, params ? &*params : nullptr);
}

void Analytics::setSink(std::shared_ptr<UsageEventSink> s) { state().sink = std::move(s); }

void Analytics::reset() {
  state().started = false;
  state().sink.reset();
}

EventParams Analytics::openAppParams(const std::string& language) { return {{"language", language}}; }

EventParams Analytics::startReadingParams(const std::string& taleMode, const std::string& textLanguage,
                                          const std::string& voiceLanguage) {
  return {{"tale_mode", taleMode},
          {"text_language", textLanguage},
          {"voice_language", voiceLanguage},
          {"language_mode", voiceLanguage == textLanguage ? "same_languages" : "different_languages"}};
}

EventParams Analytics::startPuzzleParams(int rows, int columns, bool isCustom) {
  return {{"level", std::to_string(rows) + "x" + std::to_string(columns)}, {"is_custom", isCustom ? "true" : "false"}};
}

EventParams Analytics::bannerParams(const std::string& bannerId) { return {{"bannerId", bannerId}}; }

}  // namespace fabula
