// Programmer errors: FABULA_ASSERT(cond, message) states what our own code guarantees. When
// the condition fails it prints one console line, "[Assert] - file:line: cond: message", and
// stops the program in debug and sanitizer builds, so the mistake is seen where it is made.
// Release builds print the line once per assertion and go on: a child's app never stops for
// our mistake. Bad or missing content is not a programmer error: it logs and goes on.
#pragma once

#include <string_view>

namespace engine {

// True in builds where a failed assertion stops the program (NDEBUG not defined).
#ifdef NDEBUG
inline constexpr bool kAssertsStop = false;
#else
inline constexpr bool kAssertsStop = true;
#endif

// Prints the line (once per site in builds that go on) and, where asserts stop, aborts.
void assertFailed(const char* condition, std::string_view message, const char* file, int line,
                  bool& reported);

}  // namespace engine

#define FABULA_ASSERT(cond, message)                                                    \
  do {                                                                                  \
    if (!(cond)) {                                                                      \
      static bool fabulaAssertReported = false;                                         \
      ::engine::assertFailed(#cond, message, __FILE__, __LINE__, fabulaAssertReported); \
    }                                                                                   \
  } while (false)
