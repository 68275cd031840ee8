// Where the shared corpora of other projects' files live, and how a test that needs them
// steps aside when they are not there (a clone on its own has no shared folder beside it).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testcorpus {

// The FABULA_SHARED_DIR environment variable wins over the folder the build was configured
// with, so a suite already built can be pointed elsewhere.
inline std::string sharedDir() {
  if (const char* env = std::getenv("FABULA_SHARED_DIR"); env && *env) return env;
  return FABULA_SHARED_DIR;
}

// "spritesheets" → <shared>/corpus/spritesheets
inline std::string dir(const std::string& name) { return sharedDir() + "/corpus/" + name; }

inline bool present(const std::string& path) { return std::filesystem::is_directory(path); }

}  // namespace testcorpus

// Skips the current test with one line naming the folder it looked for.
#define SKIP_WITHOUT_CORPUS(path)                                                            \
  do {                                                                                       \
    if (!testcorpus::present(path))                                                          \
      GTEST_SKIP() << "no corpus at " << (path)                                              \
                   << " (set FABULA_SHARED_DIR, or configure with -DFABULA_SHARED_DIR=DIR)"; \
  } while (0)
