#include "engine/core/log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {
std::function<void(std::string_view)>& sink() {
  static std::function<void(std::string_view)> s;
  return s;
}
}  // namespace

void log(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  if (auto& s = sink()) s(line);
}

void setLogSink(std::function<void(std::string_view)> s) { sink() = std::move(s); }

}  // namespace engine
