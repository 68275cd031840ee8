// EXIF orientation through libexif; see photoexif.h.
#include "engine/system/photoexif.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <vector>

namespace engine {

int exifOrientation(const uint8_t* data, size_t size, bool withHeader) {
  static const uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (!data || size == 0 || size > 16u * 1024 * 1024) return 1;
  std::vector<uint8_t> framed;
  if (!withHeader) {
    // libexif looks for the JPEG segment's header, so give the bare structure one.
    framed.assign(kHeader, kHeader + 6);
    framed.insert(framed.end(), data, data + size);
    data = framed.data();
    size = framed.size();
  } else if (size < 6 || std::memcmp(data, kHeader, 6) != 0) {
    return 1;
  }
  ExifData* exif = exif_data_new();
  if (!exif) return 1;
  // Read what is there; do not let the library invent or "repair" tags.
  exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(exif, data, static_cast<unsigned int>(size));
  int orientation = 1;
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data &&
      entry->size >= 2) {
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(exif));
    if (value >= 1 && value <= 8) orientation = value;
  }
  exif_data_unref(exif);
  return orientation;
}

}  // namespace engine
