// The banner feed of the promotions screen, read without the network or the display: the
// feed's address, which banners the interface language gets, their images and the link for
// this installation's store. Outside text: anything odd is one console line, never a crash.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fabula {

struct ShopBanner {
  int position = 0;      // among the language's banner elements, from 1
  std::string keyword;   // names the banner in usage events
  std::string imageUrl;  // the banner's picture
  std::string link;      // the store page; empty: the banner ignores taps
  // Where its picture goes in the temporary folder: "banner" + position + ".png".
  std::string fileName() const;
};

struct ShopFeed {
  // More would only be a feed gone wrong; each also costs a download and a file.
  static constexpr int kMaxBanners = 50;

  // The base address (ending in "/" or not) + "quillabee/morvantas/" + tale id + ".xml".
  static std::string address(std::string_view base, std::string_view taleId);
  // "googleplaylink", "applestorelink" or "amazonstorelink" for "google", "apple" and
  // "amazon"; empty for any other store.
  static std::string linkElement(std::string_view store);
  // Web pages and the store apps' own addresses; never e-mail, files, scripts or the like.
  static bool isOpenableLink(std::string_view url);

  // The banners to show for this language and store, in feed order; those without a
  // picture are left out (their positions stay as in the feed). A feed that cannot be read,
  // has no entry for the language or no banners gives none, with one console line.
  static std::vector<ShopBanner> read(std::string_view body, std::string_view language,
                                      std::string_view store);
  // Outside text for a console line: control characters escaped, cut short when long.
  static std::string shown(std::string_view text);
};

}  // namespace fabula
