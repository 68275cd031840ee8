// The one console-line function and its optional sink; see log.h.
#include "engine/core/log.h"

#include <cstdio>
#include <string>
#include <utility>

namespace engine {
namespace {
std::function<void(std::string_view)>& sink() {
  static std::function<void(std::string_view)> s;
  return s;
}
}  // namespace

void log(std::string_view line) {
  // Messages quote names from files and answers; a line break inside one must not split it.
  std::string escaped;
  if (line.find_first_of("\r\n") != std::string_view::npos) {
    for (char c : line) escaped += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    line = escaped;
  }
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  if (auto& s = sink()) s(line);
}

std::string printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void setLogSink(std::function<void(std::string_view)> s) { sink() = std::move(s); }

}  // namespace engine
