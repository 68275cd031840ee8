// Sound files for the audio tests: a WAV written sample by sample at test time, and the
// committed compressed fixtures.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsound {

// One folder per test process, so programs running side by side never share a file.
inline std::string outDir(const std::string& sub) {
  std::filesystem::path p = std::filesystem::path(FABULA_TEST_OUT) / sub / std::to_string(getpid());
  std::filesystem::create_directories(p);
  return p.string();
}

// 16-bit PCM sine of the given length.
inline void writeWav(const std::string& path, double ms, int rate = 22050, int channels = 1) {
  uint32_t frames = static_cast<uint32_t>(std::lround(rate * ms / 1000.0));
  uint32_t dataBytes = frames * channels * 2;
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  f.write("data", 4);
  u32(dataBytes);
  for (uint32_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.06))));
}

// A committed sound under fixtures/ (see make.sh there for how it was made).
inline std::string fixture(const std::string& name) {
  return std::string(FABULA_SOURCE_DIR) + "/tests/engine/audio/fixtures/" + name;
}

inline bool haveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace testsound
