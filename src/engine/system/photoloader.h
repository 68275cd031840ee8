// Turns whatever picture file the user offers into the photo puzzle's photo: refused early
// (from its header, before any pixel is decoded) when it is no picture, too large or a thin
// strip; decoded at a reduced scale when much larger than needed; turned upright by its EXIF
// orientation; saved as a JPEG atomically, so a bad new photo never harms the previous one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/system/photopixels.h"

namespace engine {

// The longer side of a prepared photo: the puzzle shows it over the frame's 960 units, which
// even the densest screens draw with fewer pixels.
constexpr int kPhotoMaxSide = 2048;
// Narrower than this, or more than this many times as long as wide, a picture is a strip that
// no puzzle can be cut from.
constexpr int kPhotoMinSide = 16;
constexpr int kPhotoMaxAspect = 10;
constexpr int kPhotoJpegQuality = 90;

// The picture upright, its longer side at most maxSide. Nothing, with the reason in *error
// (one line naming the file), when it cannot be used.
std::optional<RgbImage> loadPhoto(const std::string& path, int maxSide, std::string* error);
std::optional<RgbImage> loadPhotoBytes(const uint8_t* data, size_t size, const std::string& name,
                                       int maxSide, std::string* error);

// Writes the picture as a JPEG over target atomically: readers see the old file or the new one.
bool savePhoto(const RgbImage& image, const std::string& target, std::string* error);

// loadPhoto then savePhoto; target stays as it was unless this returns true.
bool preparePhoto(const std::string& source, const std::string& target, std::string* error,
                  int maxSide = kPhotoMaxSide);

}  // namespace engine
