// FABULA_ASSERT's failure path; see check.h.
#include "engine/core/check.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/log.h"

namespace engine {

void assertFailed(const char* condition, std::string_view message, const char* file, int line,
                  bool& reported) {
  if (reported && !kAssertsStop) return;
  reported = true;
  std::string_view name = file;
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::string text = "[Assert] - " + std::string(name) + ":" + std::to_string(line) + ": " +
                           condition + ": " + std::string(message);
  log(text);
  if (!kAssertsStop) return;
  // stdout may be a pipe that is lost with the process; the reason must reach the terminal.
  std::fprintf(stderr, "%s\n", text.c_str());
  std::abort();
}

}  // namespace engine
