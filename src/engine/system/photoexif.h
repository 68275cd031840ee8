// The EXIF orientation of a photo: how a camera that was held sideways or upside down says
// which way its picture is meant to be seen. Read with libexif from the bytes of a JPEG's
// APP1 segment or a PNG's eXIf chunk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// The orientation tag, 1 to 8; 1 (as stored) when the bytes hold none or are damaged.
// `withHeader`: the bytes start with "Exif\0\0" (a JPEG segment); otherwise they are the
// bare TIFF structure a PNG carries.
int exifOrientation(const uint8_t* data, size_t size, bool withHeader = true);

}  // namespace engine
