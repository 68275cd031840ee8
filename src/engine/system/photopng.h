// PNG photos through libpng: read row by row and shrunk on the way, transparency laid over
// white (a cut-out sticker shows on white, not black), the EXIF orientation of an eXIf chunk
// picked up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/system/photopixels.h"

namespace engine {

// Decodes the PNG, its longer side brought down to at most maxSide (0: full size). Nothing,
// with the reason in *error (naming `name`), for a file that is no PNG, is damaged or cut
// short, or claims a size no picture may have.
std::optional<DecodedPhoto> decodePngFile(const std::string& path, int maxSide, std::string* error);
std::optional<DecodedPhoto> decodePngBytes(const uint8_t* data, size_t size,
                                           const std::string& name, int maxSide,
                                           std::string* error);

}  // namespace engine
