// Writes every level's files under an output folder laid out like the app's
// resource/puzzle folder: layouts/layout<C>x<R>.xml, layouts/outline<C>x<R>.png (and its
// "@2x" twin) and masks/<C>x<R>/mask<i>.png.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace layoutgen {

inline constexpr std::uint64_t kDefaultSeed = 7;

// Returns false after printing one line on `log` for the first file that could not be
// made; files already written stay whole (each is replaced atomically).
bool generateAll(const std::string& outDir, std::uint64_t seed, std::ostream& log);

}  // namespace layoutgen
