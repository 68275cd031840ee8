// The local sink for usage events: one JSON object per line in "events.jsonl" in the
// documents folder. Nothing is sent anywhere; the analytics key is only noted.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace engine {

// Appends line + "\n" with one write to a file opened for appending, so lines from a
// crash or from two writers never end up interleaved. Returns false on failure.
bool appendLine(const std::string& path, std::string_view line, std::string* error = nullptr);

class UsageLog {
 public:
  static constexpr const char* kFileName = "events.jsonl";
  // An empty path means kFileName in the documents folder as it is at each event.
  explicit UsageLog(std::string path = {}) : path_(std::move(path)) {}

  // Notes the key the events belong to; it is written with every later event.
  void start(std::string key) { key_ = std::move(key); }
  bool isStarted() const { return !key_.empty(); }
  // {"time": "...Z", "event": name, "params": {...}, "key": ...}; params and key only when present.
  void logEvent(std::string_view name, const std::map<std::string, std::string>* params = nullptr);
  std::string path() const;

 private:
  std::string path_;
  std::string key_;
  bool reported_ = false;  // a failing disk is reported once, not at every event
};

}  // namespace engine
