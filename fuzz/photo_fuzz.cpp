// Fuzz target for the photo loader, fed the bytes of a file the user offers: any bytes give a
// picture no larger than asked, or nothing with a one-line reason; never a crash, a hang or a
// runaway allocation. The EXIF reader gets the same bytes as a segment of its own.
#include <cstdint>
#include <string>

#include "engine/system/photoexif.h"
#include "engine/system/photoloader.h"
#include "fuzzfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  const int orientation = engine::exifOrientation(data, size, size > 0 && data[0] == 'E');
  if (orientation < 1 || orientation > 8) fuzz::fail("orientation out of range");

  constexpr int kSide = 256;  // small, so each input costs little beyond its decoding
  std::string error;
  auto photo = engine::loadPhotoBytes(data, size, "photo", kSide, &error);
  if (!photo) {
    if (error.empty()) fuzz::fail("refused without a reason");
    if (error.find('\n') != std::string::npos) fuzz::fail("a reason of more than one line");
    return 0;
  }
  if (photo->width <= 0 || photo->height <= 0 || photo->width > kSide || photo->height > kSide)
    fuzz::fail("a picture outside the asked size");
  if (photo->pixels.size() != static_cast<size_t>(photo->width) * photo->height * 3)
    fuzz::fail("pixels that do not match the size");
  return 0;
}
