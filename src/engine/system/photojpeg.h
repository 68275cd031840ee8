// JPEG photos through libjpeg-turbo: decoding at a reduced scale when the photo is much larger
// than needed (a 24-megapixel photo is decoded straight to about the size it is shown at,
// never into a full-size bitmap), CMYK photos turned to RGB, the EXIF orientation picked up on
// the way; and encoding the prepared photo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/system/photopixels.h"

namespace engine {

// Decodes the JPEG, its longer side brought down to at most maxSide (0: full size). Nothing,
// with the reason in *error (naming `name`), for a file that is no JPEG, is damaged or cut
// short, or claims a size no picture may have.
std::optional<DecodedPhoto> decodeJpegFile(const std::string& path, int maxSide,
                                           std::string* error);
std::optional<DecodedPhoto> decodeJpegBytes(const uint8_t* data, size_t size,
                                            const std::string& name, int maxSide,
                                            std::string* error);

// The picture as JPEG bytes at this quality (1 to 100).
std::optional<std::string> encodeJpeg(const RgbImage& image, int quality, std::string* error);

}  // namespace engine
