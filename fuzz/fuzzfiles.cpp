// See fuzzfiles.h.
#include "fuzzfiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/folders.h"
#include "engine/core/log.h"

namespace fuzz {

// Gives the process one private folder and points the engine's documents and temporary folders
// into it. The work sits in the initialiser of a static, so it runs on the first call and later
// calls only return the stored path. Both document helpers reach the folder through setUp, so
// neither needs an earlier call to it.
const std::string& setUp() {
  static const std::string docs = [] {
    char pattern[] = "/tmp/fabula-fuzz-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) fail("cannot make a temporary folder");
    // Static because the exit handler, a plain function pointer, cannot capture a local. It is
    // built before the handler is registered, so it is destroyed only after the handler has run.
    static std::string made(dir);
    // Fork mode starts many processes: each removes its own folder when it ends.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    const std::string& d = made;
    engine::folders().setResourceDir(std::string(FABULA_SOURCE_DIR) + "/assets");
    engine::folders().setDocumentsDir(d + "/documents");
    engine::folders().setTemporaryDir(d + "/temporary");
    engine::setLogSink([](std::string_view line) {
      if (line.find('\n') != std::string_view::npos || line.find('\r') != std::string_view::npos)
        fail("a console message spans several lines: " + std::string(line.substr(0, 200)));
    });
    return d + "/documents";
  }();
  return docs;
}

std::string writeDocument(std::string_view name, std::string_view bytes) {
  const std::string path = engine::joinPath(setUp(), name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fail("cannot write " + path);
  return path;
}

void clearDocuments() {
  // With an error code, a documents folder that does not exist yet gives an empty range instead of
  // an exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(setUp(), ec))
    std::filesystem::remove_all(entry.path(), ec);
}

void fail(const std::string& why) {
  std::fprintf(stderr, "fuzz: %s\n", why.c_str());
  std::abort();
}

}  // namespace fuzz
