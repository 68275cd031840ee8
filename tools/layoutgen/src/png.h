// A small PNG writer (8-bit grey or RGBA, zlib-compressed, per-row filter choice) so the
// generator needs nothing beyond zlib. Files are replaced whole: written beside the
// target first, then renamed over it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace layoutgen {

enum class PngKind { Grey = 1, Rgba = 4 };

// The encoded file (empty if zlib failed). `pixels` holds width × height × channels bytes, row by
// row.
std::vector<std::uint8_t> encodePng(int width, int height, PngKind kind,
                                    const std::vector<std::uint8_t>& pixels);

// Writes the file; on failure returns false and puts the reason into `error`.
bool writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes,
                         std::string& error);

}  // namespace layoutgen
