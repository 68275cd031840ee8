// Collects every console line while it lives; tests assert on what was printed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

struct LogCapture {
  LogCapture() {
    engine::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~LogCapture() { engine::setLogSink({}); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  std::vector<std::string> lines;
};
