// Fuzz target for the promotions screen's banner feed: any bytes give at most fifty banners,
// in feed order, each with a picture address, a plain file name and either no link or one
// that may open; never a crash. The first byte picks the language, the second the store.
#include <cstdint>
#include <string>

#include "app/scenes/shopfeed.h"
#include "fuzzfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUp();
  static const char* kLanguages[] = {"es", "en", "fr", "de", "it", ""};
  static const char* kStores[] = {"google", "apple", "amazon", "other"};
  const char* language = kLanguages[size > 0 ? data[0] % 6 : 0];
  const char* store = kStores[size > 1 ? data[1] % 4 : 0];
  const size_t skip = size > 2 ? 2 : size;
  const std::string body(reinterpret_cast<const char*>(data) + skip, size - skip);
  const auto banners = fabula::ShopFeed::read(body, language, store);
  if (banners.size() > static_cast<size_t>(fabula::ShopFeed::kMaxBanners))
    fuzz::fail("more banners than the cap");
  int last = 0;
  for (const auto& b : banners) {
    if (b.position <= last || b.position > fabula::ShopFeed::kMaxBanners)
      fuzz::fail("positions out of feed order or past the cap");
    last = b.position;
    if (b.imageUrl.empty()) fuzz::fail("a banner without a picture");
    if (b.fileName() != "banner" + std::to_string(b.position) + ".png")
      fuzz::fail("a file name not made from the position");
    if (!b.link.empty() && !fabula::ShopFeed::isOpenableLink(b.link))
      fuzz::fail("a link that must not open");
  }
  return 0;
}
