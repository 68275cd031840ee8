// Reading the banner feed: the document element "banners", one "language" per interface
// language, one "banner" per app with its "img" and a link per store.
#include "app/scenes/shopfeed.h"

#include <algorithm>

#include "app/util/xmlparser.h"
#include "engine/core/log.h"
#include "engine/system/launcher.h"

namespace fabula {
namespace {

// Turns the text of the banner feed into a list of ShopBanner records, with no network or drawing.
// read() goes down the parsed tree one level at a time, from banners to language to banner, and
// gives an empty list with a log line at the first level that fails. Within a banner, a missing
// picture drops the entry, while a bad link costs only the link. Links and language names pass
// through shown() before they reach the log.
const std::string kTag = "[Shop] - ";

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The first element of that name that carries the attribute, and its value.
std::string firstAttribute(const XmlNode& parent, std::string_view element,
                           std::string_view attribute) {
  // An element without the attribute is passed over, but one that has it with an empty value ends
  // the search.
  for (const auto& node : parent.child(element))
    if (auto v = node->attr(attribute)) return *v;
  return {};
}

}  // namespace

std::string ShopFeed::shown(std::string_view text) {
  constexpr std::size_t kMost = 160;
  // The cut is made before escaping, so the limit counts raw bytes and the logged text may come
  // out longer than 160.
  if (text.size() <= kMost) return engine::printable(text);
  return engine::printable(text.substr(0, kMost)) + "...";
}

std::string ShopBanner::fileName() const { return "banner" + std::to_string(position) + ".png"; }

std::string ShopFeed::address(std::string_view base, std::string_view taleId) {
  std::string out(base);
  if (!out.empty() && out.back() != '/') out += '/';
  return out + "quillabee/morvantas/" + std::string(taleId) + ".xml";
}

std::string ShopFeed::linkElement(std::string_view store) {
  if (store == "google") return "googleplaylink";
  if (store == "apple") return "applestorelink";
  if (store == "amazon") return "amazonstorelink";
  return {};
}

bool ShopFeed::isOpenableLink(std::string_view url) {
  const std::string u = lower(url.substr(0, 16));
  static const char* kSchemes[] = {"http://",      "https://", "market://",
                                   "itms-apps://", "itms://",  "amzn://"};
  bool known = false;
  for (const char* s : kSchemes) known = known || u.rfind(s, 0) == 0;
  return known && engine::desktopAddress(std::string(url)).has_value();
}

std::vector<ShopBanner> ShopFeed::read(std::string_view body, std::string_view language,
                                       std::string_view store) {
  std::vector<ShopBanner> out;
  XmlParseResult parsed = XMLParser::newParser().ParseXmlText(body);
  if (!parsed) {
    engine::log(kTag + "the banner feed cannot be read: " + parsed.error);
    return out;
  }
  const XmlNode* banners = parsed.document->first("banners");
  if (!banners || banners->child("language").empty()) {
    engine::log(kTag + "the banner feed has no \"banners\" element with a \"language\"");
    return out;
  }
  const XmlNode* chosen = nullptr;
  for (const auto& l : banners->child("language")) {
    if (l->attr("@id") == language) {
      chosen = l.get();
      break;
    }
  }
  if (!chosen) {
    engine::log(kTag + "the banner feed has nothing for the language \"" + shown(language) + "\"");
    return out;
  }
  const auto entries = chosen->child("banner");
  if (entries.empty()) {
    engine::log(kTag + "the banner feed lists no banners for \"" + shown(language) + "\"");
    return out;
  }
  if (entries.size() > static_cast<std::size_t>(kMaxBanners))
    engine::log(kTag + "the banner feed lists " + std::to_string(entries.size()) +
                " banners for \"" + shown(language) + "\"; showing the first " +
                std::to_string(kMaxBanners));
  const std::string linkName = linkElement(store);
  // The limit applies before entries without a picture are dropped, so 60 entries with 3 such
  // among the first 50 give 47 banners.
  const std::size_t count = std::min(entries.size(), static_cast<std::size_t>(kMaxBanners));
  for (std::size_t i = 0; i < count; ++i) {
    const XmlNode& entry = *entries[i];
    ShopBanner b;
    // Set before the skip below: if the second of three entries has no picture, the others keep 1
    // and 3, and so banner1.png and banner3.png.
    b.position = static_cast<int>(i) + 1;
    b.keyword = entry.attr("@keyword").value_or("");
    b.imageUrl = firstAttribute(entry, "img", "@src");
    if (b.imageUrl.empty()) continue;
    // For an unknown store linkElement() gives an empty name, and the banner is kept without a
    // link.
    if (!linkName.empty()) b.link = firstAttribute(entry, linkName, "@target");
    if (!b.link.empty() && !isOpenableLink(b.link)) {
      engine::log(kTag + "banner " + std::to_string(b.position) + " links to \"" + shown(b.link) +
                  "\", which is not a web or store address; it will not open");
      b.link.clear();
    }
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace fabula
