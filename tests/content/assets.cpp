// Readers and shared checks for the content tests (see assets.h).
#include "assets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;

namespace content {

// Reads content files under the assets folder and gives the content tests facts and shared checks
// about them. The XML, picture, MP3 and JSON readers load a whole file through slurp, with kAssets
// put before a relative path. The check functions build on these readers and report through
// GoogleTest failures, not return values. When a picture or sheet cannot be read, they skip the
// comparison and count on a separate existence check to report it. Nothing is remembered between
// calls.
const std::string kRoot = FABULA_SOURCE_DIR;
// Built from kRoot, so it must stay below it. Globals in other source files must not use these
// constants in their own initialisers, since the order between files is not fixed.
const std::string kAssets = kRoot + "/assets/";
const std::string kTale = "library/chispa/";
const std::vector<std::string> kLangs = {"es", "en", "fr", "de", "it"};

// Binary mode keeps every byte as stored, which the picture and MP3 parsers depend on. Nothing
// means the file could not be opened; an empty file gives an empty string.
std::optional<std::string> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& rel) { return fs::is_regular_file(kAssets + rel); }

// Parses an assets file with the app's reader; null (and a test failure) when it cannot.
XmlNodePtr parse(const std::string& rel) {
  auto text = slurp(kAssets + rel);
  if (!text) {
    ADD_FAILURE() << rel << " is missing";
    return nullptr;
  }
  auto result = fabula::XMLParser::newParser().ParseXmlText(*text);
  if (!result) ADD_FAILURE() << rel << " does not parse: " << result.error;
  return result.document;
}

std::string attr(const XmlNode& n, const char* name) { return n.attr(name).value_or(""); }

std::ostream& operator<<(std::ostream& o, const Size& s) { return o << s.w << "x" << s.h; }

// Width and height from a PNG's IHDR chunk or a JPEG's start-of-frame segment.
std::optional<Size> imageSize(const std::string& rel) {
  auto bytes = slurp(kAssets + rel);
  if (!bytes) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes->data());
  const std::size_t n = bytes->size();
  auto be32 = [&](std::size_t i) {
    return int(b[i] << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]);
  };
  // IHDR comes first: after the 8-byte signature, a 4-byte length and a 4-byte type, the width is
  // at byte 16 and the height at 20.
  if (n >= 24 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return Size{be32(16), be32(20)};
  if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    std::size_t i = 2;
    // Steps from segment to segment after the two-byte start marker. The bound keeps reads up to
    // b[i + 8] inside the file, and a byte other than 0xFF where a marker belongs ends the search.
    while (i + 9 < n && b[i] == 0xFF) {
      const unsigned char m = b[i + 1];
      const std::size_t len = std::size_t(b[i + 2] << 8 | b[i + 3]);
      // C4, C8 and CC lie in the start-of-frame range but are not frames. The height is stored
      // before the width, hence i + 7 for the width and i + 5 for the height.
      if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
        return Size{b[i + 7] << 8 | b[i + 8], b[i + 5] << 8 | b[i + 6]};
      // The length counts its own two bytes but not the marker's two: a segment at 2 with length
      // 16 is followed by one at 20.
      i += 2 + len;
    }
  }
  return std::nullopt;
}

// Length of an MP3 from its frame headers (ID3v2 tag skipped), in ms; nothing if no frames.
std::optional<double> mp3DurationMs(const std::string& rel) {
  auto bytes = slurp(kAssets + rel);
  if (!bytes) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes->data());
  const std::size_t n = bytes->size();
  std::size_t i = 0;
  // The tag size holds 7 bits a byte and leaves out the 10-byte header. Size bytes 0, 0, 2, 1 mean
  // 2 * 128 + 1 = 257, so the frames start at 267.
  if (n > 10 && std::memcmp(b, "ID3", 3) == 0)
    i = 10 + (std::size_t(b[6] & 0x7F) << 21 | std::size_t(b[7] & 0x7F) << 14 |
              std::size_t(b[8] & 0x7F) << 7 | (b[9] & 0x7F));
  static const int kBitrates[2][16] = {
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
  static const int kRates[3][3] = {
      {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  double samples = 0;
  int rate = 0, frames = 0;
  while (i + 4 <= n) {
    if (b[i] != 0xFF || (b[i + 1] & 0xE0) != 0xE0) break;
    const int version = (b[i + 1] >> 3) & 3;  // 3 = MPEG 1, 2 = MPEG 2, 0 = MPEG 2.5
    const int layer = (b[i + 1] >> 1) & 3;    // 1 = layer III
    const int bi = b[i + 2] >> 4, ri = (b[i + 2] >> 2) & 3, pad = (b[i + 2] >> 1) & 1;
    // These values are reserved, not layer III, or have no table entry. A bitrate of 0 would also
    // give a length of 0, and the loop would not move on.
    if (version == 1 || layer != 1 || bi == 0 || bi == 15 || ri == 3) break;
    const bool v1 = version == 3;
    rate = kRates[v1 ? 0 : (version == 2 ? 1 : 2)][ri];
    const int bitrate = kBitrates[v1 ? 0 : 1][bi] * 1000;
    // MPEG 1 at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, or 418 with
    // padding.
    const std::size_t len = std::size_t((v1 ? 144 : 72) * bitrate / rate + pad);
    samples += v1 ? 1152 : 576;
    ++frames;
    i += len;
  }
  if (frames == 0) return std::nullopt;
  // The last frame's rate stands for the whole file, so the result assumes one constant rate. A
  // hundred MPEG 1 frames at 44100 Hz are 115200 samples, about 2612 ms.
  return samples * 1000.0 / rate;
}

// Every item of a layer, group children included, in document order.
void collectItems(const XmlNode& parent, std::vector<const XmlNode*>& out) {
  // Appends without clearing out, so one list can gather several layers. The pointers belong to
  // the parsed document, which must outlive them.
  for (const auto& item : parent["item"]) {
    out.push_back(item.get());
    collectItems(*item, out);
  }
}

// The files an item names, relative to the resource folder.
std::vector<std::string> filesOf(const XmlNode& item, const std::string& resources) {
  std::vector<std::string> files;
  const std::string type = attr(item, "@type");
  // Missing and empty names are dropped, so the bare resource folder is never listed as a file.
  auto add = [&](std::optional<std::string> name, const std::string& suffix = "") {
    if (name && !name->empty()) files.push_back(resources + *name + suffix);
  };
  if (type == "image") add(item.childValue("file") ? item.childValue("file") : item.value());
  if (type == "button") {
    add(item.childValue("btnimage"));
    add(item.childValue("btnimageover"));
  }
  if (type == "animation")
    for (const auto& group : item["spritesheets"])
      for (const auto& sheet : (*group)["spritesheet"]) {
        add(sheet->attr("@image"));
        add(sheet->attr("@sheetdata"), ".json");
      }
  if (type == "text")
    for (const auto& pages : item["pages"])
      for (const auto& page : (*pages)["page"]) add(page->childValue("icon"));
  return files;
}

// A picture shown at @width x @height is drawn at that size (and its "@2x" file at twice it),
// so nothing is blurred or squashed on screen.
void checkDisplaySize(const XmlNode& item, const std::string& resources, const std::string& where) {
  const std::string type = attr(item, "@type");
  if (type != "image" && type != "button") return;
  const auto w = item.attr("@width"), h = item.attr("@height");
  if (!w || !h) {
    ADD_FAILURE() << where << ": item " << attr(item, "@id") << " has no size";
    return;
  }
  // Sizes may have decimals and are rounded to whole pixels: 180.6 is compared as 181.
  const Size shown{int(std::lround(std::stod(*w))), int(std::lround(std::stod(*h)))};
  for (const auto& f : filesOf(item, resources)) {
    auto size = imageSize(f);
    if (!size) continue;  // reported by the file check
    EXPECT_EQ(*size, shown) << where << ": " << f << " is shown at " << shown;
    const std::string hi = twinOf(f);
    if (exists(hi)) {
      EXPECT_EQ(imageSize(hi), (std::optional<Size>(Size{shown.w * 2, shown.h * 2})))
          << where << ": " << hi;
    }
  }
}

// Works on the path text alone, so the file need not exist and both relative and full paths will
// do.
std::string twinOf(const std::string& rel) {
  const fs::path p(rel);
  return (p.parent_path() / (p.stem().string() + "@2x" + p.extension().string())).string();
}

void checkTwin(const std::string& rel, const std::string& where) {
  constexpr int kMaxTextureSide = 4096;
  const auto size = imageSize(rel);
  if (!size) return;  // reported by the file check
  const std::string twin = twinOf(rel);
  // The longer side decides: 2048 doubles to exactly 4096 and needs a twin, while 2049 doubles to
  // 4098 and must have none.
  if (2 * std::max(size->w, size->h) > kMaxTextureSide) {
    EXPECT_FALSE(exists(twin)) << where << ": " << twin << " would not fit a texture";
    return;
  }
  EXPECT_EQ(imageSize(twin), (std::optional<Size>(Size{size->w * 2, size->h * 2})))
      << where << ": " << twin << " is missing or not twice " << rel;
}

// Frame count of a TexturePacker sheet (array or hash form); nothing if unreadable.
static std::optional<std::size_t> sheetFrames(const std::string& rel) {
  auto text = slurp(kAssets + rel);
  if (!text) return std::nullopt;
  // The last argument turns exceptions off, so bad JSON comes back as a discarded value that must
  // be tested before use.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.contains("frames")) return std::nullopt;
  return j["frames"].size();
}

// A sheet's frame data describes its own picture: the same size, every frame inside it.
static void checkSheet(const std::string& image, const std::string& data,
                       const std::string& where) {
  auto size = imageSize(image);
  auto text = slurp(kAssets + data);
  if (!size || !text) return;  // reported by the file check
  auto j = nlohmann::json::parse(*text, nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << where << ": " << data << " is not JSON";
  if (j.contains("meta") && j["meta"].contains("size")) {
    EXPECT_EQ((Size{j["meta"]["size"].value("w", 0), j["meta"]["size"].value("h", 0)}), *size)
        << where << ": " << data;
  }
  ASSERT_TRUE(j.contains("frames")) << where << ": " << data << " has no frames";
  // Brings both sheet forms into one list; in the hash form the frame names are dropped.
  std::vector<nlohmann::json> frames;
  if (j["frames"].is_array())
    for (const auto& f : j["frames"]) frames.push_back(f);
  else
    for (const auto& [k, f] : j["frames"].items()) frames.push_back(f);
  for (const auto& f : frames) {
    const auto& r = f.at("frame");
    const bool rotated = f.value("rotated", false);
    // A rotated frame lies turned by 90 degrees in the picture, so its sides swap: w 30 and h 50
    // at x 100 cover x 100 to 150.
    const int w = rotated ? r.value("h", 0) : r.value("w", 0),
              h = rotated ? r.value("w", 0) : r.value("h", 0);
    EXPECT_TRUE(r.value("x", -1) >= 0 && r.value("y", -1) >= 0 && r.value("x", 0) + w <= size->w &&
                r.value("y", 0) + h <= size->h)
        << where << ": a frame of " << data << " lies outside " << image;
  }
}

// An animation item's sequences must lie within the frames of their sheets.
void checkAnimation(const XmlNode& item, const std::string& resources, const std::string& where) {
  // Maps a sheet id to its data name and must be filled before the sequences are looked up. If an
  // id repeats, the last sheet wins.
  std::map<std::string, std::string> sheets;
  for (const auto& group : item["spritesheets"])
    for (const auto& sheet : (*group)["spritesheet"]) {
      sheets[attr(*sheet, "@id")] = attr(*sheet, "@sheetdata");
      checkSheet(resources + attr(*sheet, "@image"),
                 resources + attr(*sheet, "@sheetdata") + ".json", where);
    }
  for (const auto& group : item["sequences"])
    for (const auto& q : (*group)["sequence"]) {
      const std::string name = attr(*q, "@name");
      auto it = sheets.find(attr(*q, "@sheet"));
      if (it == sheets.end()) {
        ADD_FAILURE() << where << ": sequence " << name << " names an unknown sheet";
        continue;
      }
      auto frames = sheetFrames(resources + it->second + ".json");
      if (!frames) continue;  // the missing file is reported by the file check
      // Frames count from 1: start 5 with framecount 4 ends at 5 + 4 - 1 = 8, so the sheet needs
      // at least 8 frames.
      const long last = std::stol(attr(*q, "@start")) + std::stol(attr(*q, "@framecount")) - 1;
      EXPECT_LE(last, long(*frames))
          << where << ": sequence " << name << " runs past the sheet's frames";
    }
}

std::set<std::string> translationLangs(const XmlNode& n) {
  std::set<std::string> langs;
  for (const auto& t : n["translation"])
    if (t->value() && !t->value()->empty()) langs.insert(attr(*t, "@lang"));
  return langs;
}

}  // namespace content
