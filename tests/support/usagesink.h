// Records the usage events the app logs, for tests that count them or read their parameters.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/util/analytics.h"

namespace testsupport {

class RecordingSink : public fabula::UsageEventSink {
 public:
  void start(const std::string&) override {}
  void logEvent(std::string_view name, const fabula::EventParams* params) override {
    events.emplace_back(std::string(name), params ? *params : fabula::EventParams{});
  }
  int count(const std::string& name) const {
    int n = 0;
    for (const auto& e : events) n += e.first == name;
    return n;
  }
  // The parameters of the latest event of that name, or null.
  const fabula::EventParams* last(const std::string& name) const {
    for (auto it = events.rbegin(); it != events.rend(); ++it)
      if (it->first == name) return &it->second;
    return nullptr;
  }
  std::vector<std::pair<std::string, fabula::EventParams>> events;
};

}  // namespace testsupport
