// Checks the content the app ships in assets/: every file a description file, book.xml or the
// code names exists; description files parse with the app's XML reader and hold the ids their
// screens look up; pictures have their fixed sizes; narration exists with a known duration in
// every language; strings.lan and the font table are complete. Tables drive every check.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/util/xmlparser.h"

namespace fs = std::filesystem;
using fabula::XmlNode;
using fabula::XmlNodePtr;

namespace {

// Tests the shipped content as data, without building any screen. Small readers turn files into
// XML trees, picture sizes, MP3 lengths and JSON, while tables such as screens(), fixedPictures()
// and actionTable() state what must hold. The Tale fixture parses book.xml and two screen files
// once for its tests, and scenes() sums each scene up as the items, sounds and sequences that
// action texts may refer to. Several checks skip a file they cannot read because an existence
// check reports it, so the two belong together.
const std::string kRoot = FABULA_SOURCE_DIR;
// Paths are joined to this by plain concatenation, so the closing slash must stay.
const std::string kAssets = kRoot + "/assets/";
const std::string kTale = "library/chispa/";
// The order counts: the TaleId test compares this list with the last lines of taleId.txt one by
// one. The translation checks turn it into a set, so there only the members matter.
const std::vector<std::string> kLangs = {"es", "en", "fr", "de", "it"};

// Opens in binary mode so that line ends and zero bytes reach the parsers unchanged. The result is
// empty only when the file cannot be opened; a file of no bytes gives an empty string.
std::optional<std::string> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder does not count as a file, so a path left without a file name gives false instead of
// passing as present.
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

// A missing attribute and an empty one both come back as an empty string. Where the difference
// matters, the code asks hasAttr or the node's own attr instead.
std::string attr(const XmlNode& n, const char* name) { return n.attr(name).value_or(""); }

struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};
// Lets GoogleTest print a size as 679x960 in failure messages; without it the raw bytes of the
// struct would be shown.
std::ostream& operator<<(std::ostream& o, const Size& s) { return o << s.w << "x" << s.h; }

// Width and height from a PNG's IHDR chunk or a JPEG's start-of-frame segment.
std::optional<Size> imageSize(const std::string& rel) {
  auto bytes = slurp(kAssets + rel);
  if (!bytes) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes->data());
  const std::size_t n = bytes->size();
  // Both PNG sizes are big-endian, with the most significant byte first: bytes 0, 0, 2, 167 give 2
  // * 256 + 167 = 679.
  auto be32 = [&](std::size_t i) { return int(b[i] << 24 | b[i + 1] << 16 | b[i + 2] << 8 | b[i + 3]); };
  // The 24 bytes asked for are the signature (8), the chunk's length and type (8) and the two
  // sizes (8), so be32(20) reads the last four of them.
  if (n >= 24 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return Size{be32(16), be32(20)};
  if (n >= 4 && b[0] == 0xFF && b[1] == 0xD8) {
    std::size_t i = 2;
    // Each pass stands on a segment's marker. Up to b[i + 8] is read below, which the bound allows
    // for; running out of bytes or losing the marker leads to the empty result at the end.
    while (i + 9 < n && b[i] == 0xFF) {
      const unsigned char m = b[i + 1];
      const std::size_t len = std::size_t(b[i + 2] << 8 | b[i + 3]);
      // Takes any start-of-frame marker, baseline or progressive, but leaves out C4, C8 and CC,
      // which carry other data. Behind the marker come two length bytes and one precision byte,
      // then the height and only then the width.
      if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
        return Size{b[i + 7] << 8 | b[i + 8], b[i + 5] << 8 | b[i + 6]};
      // Skips the marker's two bytes plus the length, which already includes its own two bytes.
      // With length 67 at position 20 the next marker is at 89.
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
  // Each of the four size bytes carries 7 bits, so they are joined by shifts of 21, 14, 7 and 0.
  // The 10 header bytes are not part of that size and are added here.
  if (n > 10 && std::memcmp(b, "ID3", 3) == 0)
    i = 10 + (std::size_t(b[6] & 0x7F) << 21 | std::size_t(b[7] & 0x7F) << 14 | std::size_t(b[8] & 0x7F) << 7 | (b[9] & 0x7F));
  // Layer III bitrates in kbit/s, with MPEG 1 in the first row and MPEG 2 and 2.5 sharing the
  // second. The zeros at both ends stand for indexes that the loop refuses.
  static const int kBitrates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
  static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  double samples = 0;
  int rate = 0, frames = 0;
  while (i + 4 <= n) {
    // A frame header opens with eleven set bits. Other data, such as a tag after the audio, ends
    // the count, and the frames before it still make up the length.
    if (b[i] != 0xFF || (b[i + 1] & 0xE0) != 0xE0) break;
    const int version = (b[i + 1] >> 3) & 3;  // 3 = MPEG 1, 2 = MPEG 2, 0 = MPEG 2.5
    const int layer = (b[i + 1] >> 1) & 3;    // 1 = layer III
    const int bi = b[i + 2] >> 4, ri = (b[i + 2] >> 2) & 3, pad = (b[i + 2] >> 1) & 1;
    // Leaves before the tables are used: ri 3 would index past kRates, and a zero bitrate could
    // give a length of 0 and a loop without end.
    if (version == 1 || layer != 1 || bi == 0 || bi == 15 || ri == 3) break;
    const bool v1 = version == 3;
    rate = kRates[v1 ? 0 : (version == 2 ? 1 : 2)][ri];
    const int bitrate = kBitrates[v1 ? 0 : 1][bi] * 1000;
    // Frame length in bytes, rounded down by the integer division. MPEG 2 at 64 kbit/s and 22050
    // Hz gives 72 * 64000 / 22050 = 208, plus 1 when the padding bit is set.
    const std::size_t len = std::size_t((v1 ? 144 : 72) * bitrate / rate + pad);
    // A layer III frame holds 1152 samples in MPEG 1 and half as many in the later versions,
    // whatever its bitrate, so files of varying bitrate are measured correctly too.
    samples += v1 ? 1152 : 576;
    ++frames;
    i += len;
  }
  if (frames == 0) return std::nullopt;
  // Divides all samples by the rate of the last frame, so the sample rate is taken to be the same
  // throughout. The check above makes sure rate has been set.
  return samples * 1000.0 / rate;
}

// ---------------------------------------------------------------- description files

struct Screen {
  std::string file;            // in the resource folder
  // Kept apart from file because the two folders can differ: talescreen.xml lies in resource/ but
  // takes its pictures from resource/puzzle/.
  std::string resources;       // the prefix of every file the items name
  std::vector<std::string> ids;  // the items its screen looks up
  std::map<std::string, std::string> kinds;  // id -> required @type
};

// Both ends are included: numbered("cloud", 1, 7) gives cloud1 to cloud7. The result is empty when
// from is greater than to.
std::vector<std::string> numbered(const std::string& prefix, int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}
// The first list is taken by value, so appending to it leaves the caller's list as it was.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each row becomes one test of DescriptionFile. A row with an empty id list still has its parsing,
// files, sizes and animations checked. The table is built on the first call, so it is ready
// whenever the test suite asks for it.
const std::vector<Screen>& screens() {
  static const std::vector<Screen> s = {
      {"resource/common/alertpopup.xml", "resource/common/", {"dragonpopup", "closebutton", "playbutton", "message"},
       {{"message", "simpletext"}}},
      {"resource/common/camerapopup.xml", "resource/common/", {"dragonpopup", "closebutton", "camerabutton", "albumbutton"}, {}},
      {"resource/common/chooselevelpopup.xml", "resource/common/",
       {"dragonpopup", "closebutton", "sliderbutton", "playbutton", "numpieces", "dragonseyes"}, {{"numpieces", "simpletext"}}},
      {"resource/common/finishtalepopup.xml", "resource/common/", {"dragonanimation", "closebutton", "homebutton", "readagainbutton"},
       {{"dragonanimation", "animation"}}},
      {"resource/common/puzzlefinishedpopup.xml", "resource/common/", {"dragonanimation", "closebutton", "restartbutton", "bookbutton"},
       {{"dragonanimation", "animation"}}},
      {"resource/common/readbookpopup.xml", "resource/common/",
       {"dragonpopup", "closebutton", "autoplay", "readittome", "readbymyself", "textbutton", "textbuttonlabel", "voicebutton",
        "voicebuttonlabel"},
       {{"textbuttonlabel", "simpletext"}, {"voicebuttonlabel", "simpletext"}}},
      {"resource/choosepuzzle/choosepuzzle.xml", "resource/choosepuzzle/",
       {"scrollbg", "custompuzzlebutton", "configbutton", "shopbutton", "readbookframe", "title"}, {{"title", "simpletext"}}},
      {"resource/parentalgate/parentalgate.xml", "resource/parentalgate/",
       concat(concat({"textnumbers", "closebutton"}, numbered("number", 1, 4)), numbered("button", 1, 9)),
       {{"textnumbers", "simpletext"}, {"number1", "simpletext"}, {"button1", "button"}, {"button9", "button"}}},
      {"resource/parentsarea/parentsarea.xml", "resource/parentsarea/",
       {"backbutton", "moreappsbutton", "rateitbutton", "supportemail", "credits"}, {{"credits", "simpletext"}}},
      {"resource/puzzle/puzzlescreen.xml", "resource/puzzle/",
       concat({"background", "puzzleboxoverlay", "backbutton", "restartbutton", "bookbutton", "rightarrow", "leftarrow",
               "referencebutton", "referencebutton_sel"},
              numbered("cloud", 1, 7)),
       {}},
      {"resource/shop/shop.xml", "resource/shop/", {"homebutton"}, {}},
      {"resource/talescreen.xml", "resource/puzzle/", {}, {}},
      {"resource/talescreenui/talescreenui.xml", "resource/talescreenui/",
       {"previousbutton", "nextbutton", "homebutton", "browsebutton", "puzzlebutton"}, {}},
  };
  return s;
}

// Every item of a layer, group children included, in document order.
void collectItems(const XmlNode& parent, std::vector<const XmlNode*>& out) {
  // Puts an item before its own children. The pointers are borrowed from the document, so the
  // caller must keep that alive; out is added to, not cleared.
  for (const auto& item : parent["item"]) {
    out.push_back(item.get());
    collectItems(*item, out);
  }
}

// The files an item names, relative to the resource folder.
std::vector<std::string> filesOf(const XmlNode& item, const std::string& resources) {
  // An item of a type not handled below gives an empty list, so callers can pass every item
  // without sorting them first.
  std::vector<std::string> files;
  const std::string type = attr(item, "@type");
  auto add = [&](std::optional<std::string> name, const std::string& suffix = "") {
    if (name && !name->empty()) files.push_back(resources + *name + suffix);
  };
  // A file child wins over the item's own text, which is the short way to name a picture.
  if (type == "image") add(item.childValue("file") ? item.childValue("file") : item.value());
  if (type == "button") {
    add(item.childValue("btnimage"));
    add(item.childValue("btnimageover"));
  }
  if (type == "animation")
    for (const auto& group : item["spritesheets"])
      for (const auto& sheet : (*group)["spritesheet"]) {
        // The picture is named with its extension, but the frame data without: the ".json" is
        // added here, as it is in checkAnimation.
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
  // Rounds decimals in the description to whole pixels, as files have no part pixels: 242.4 is
  // checked as 242. Text that is not a number makes std::stod throw.
  const Size shown{int(std::lround(std::stod(*w))), int(std::lround(std::stod(*h)))};
  for (const auto& f : filesOf(item, resources)) {
    auto size = imageSize(f);
    if (!size) continue;  // reported by the file check
    EXPECT_EQ(*size, shown) << where << ": " << f << " is shown at " << shown;
    const fs::path p(f);
    const std::string hi = (p.parent_path() / (p.stem().string() + "@2x" + p.extension().string())).string();
    // The double-size file is optional here. Only when it exists must it be exactly twice the
    // shown size: 210x115 calls for 420x230.
    if (exists(hi)) {
      EXPECT_EQ(imageSize(hi), (std::optional<Size>(Size{shown.w * 2, shown.h * 2}))) << where << ": " << hi;
    }
  }
}

// Frame count of a TexturePacker sheet (array or hash form); nothing if unreadable.
std::optional<std::size_t> sheetFrames(const std::string& rel) {
  auto text = slurp(kAssets + rel);
  if (!text) return std::nullopt;
  // With exceptions turned off, broken JSON gives a discarded value, so the next line must test
  // for that before it looks inside.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.contains("frames")) return std::nullopt;
  return j["frames"].size();
}

// A sheet's frame data describes its own picture: the same size, every frame inside it.
void checkSheet(const std::string& image, const std::string& data, const std::string& where) {
  auto size = imageSize(image);
  auto text = slurp(kAssets + data);
  if (!size || !text) return;  // reported by the file check
  auto j = nlohmann::json::parse(*text, nullptr, false);
  // An ASSERT leaves only this function, so checkAnimation carries on with the remaining sheets
  // and sequences.
  ASSERT_FALSE(j.is_discarded()) << where << ": " << data << " is not JSON";
  if (j.contains("meta") && j["meta"].contains("size")) {
    EXPECT_EQ((Size{j["meta"]["size"].value("w", 0), j["meta"]["size"].value("h", 0)}), *size) << where << ": " << data;
  }
  ASSERT_TRUE(j.contains("frames")) << where << ": " << data << " has no frames";
  // Copies the frames out of either form, a list or an object keyed by frame name, so that the
  // bounds check is written once.
  std::vector<nlohmann::json> frames;
  if (j["frames"].is_array())
    for (const auto& f : j["frames"]) frames.push_back(f);
  else
    for (const auto& [k, f] : j["frames"].items()) frames.push_back(f);
  for (const auto& f : frames) {
    const auto& r = f.at("frame");
    const bool rotated = f.value("rotated", false);
    // For a rotated frame, w and h describe it upright although it lies on its side in the sheet.
    // With w 40 and h 90 it takes up 90 pixels across and 40 down.
    const int w = rotated ? r.value("h", 0) : r.value("w", 0), h = rotated ? r.value("w", 0) : r.value("h", 0);
    // The fallback of -1 makes a frame without x or y fail. A frame may touch the right and lower
    // edges: x 100 with w 28 just fits a sheet 128 wide.
    EXPECT_TRUE(r.value("x", -1) >= 0 && r.value("y", -1) >= 0 && r.value("x", 0) + w <= size->w && r.value("y", 0) + h <= size->h)
        << where << ": a frame of " << data << " lies outside " << image;
  }
}

// An animation item's sequences must lie within the frames of their sheets.
void checkAnimation(const XmlNode& item, const std::string& resources, const std::string& where) {
  // Filled from all sheets first, because a sequence names its sheet by id and may refer to any of
  // them.
  std::map<std::string, std::string> sheets;
  for (const auto& group : item["spritesheets"])
    for (const auto& sheet : (*group)["spritesheet"]) {
      sheets[attr(*sheet, "@id")] = attr(*sheet, "@sheetdata");
      checkSheet(resources + attr(*sheet, "@image"), resources + attr(*sheet, "@sheetdata") + ".json", where);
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
      // The last frame used, counting from 1. With start 9 and framecount 8 it is 9 + 8 - 1 = 16,
      // so a sheet of 16 frames is just enough.
      const long last = std::stol(attr(*q, "@start")) + std::stol(attr(*q, "@framecount")) - 1;
      EXPECT_LE(last, long(*frames)) << where << ": sequence " << name << " runs past the sheet's frames";
    }
}

class DescriptionFile : public ::testing::TestWithParam<Screen> {};

// Takes one row of screens() and compares it with its file. Every item is checked as it is met and
// its type noted by id; the required ids, the translations and the required types follow once all
// items are known.
TEST_P(DescriptionFile, ParsesHoldsItsIdsAndNamesOnlyExistingFiles) {
  const Screen& s = GetParam();
  auto doc = parse(s.file);
  ASSERT_TRUE(doc);
  XmlNode* scene = doc->first("scene");
  ASSERT_TRUE(scene) << s.file << " has no scene element";
  // Must stop the test when it fails, as the first layer is dereferenced next.
  ASSERT_EQ(scene->child("layer").size(), 1u) << s.file << " needs exactly one layer";
  std::vector<const XmlNode*> items;
  collectItems(*scene->first("layer"), items);
  std::map<std::string, std::string> types;
  for (const XmlNode* item : items) {
    // emplace keeps the first item when an id repeats, so the type check further down looks at
    // that one.
    types.emplace(attr(*item, "@id"), attr(*item, "@type"));
    for (const auto& f : filesOf(*item, s.resources)) EXPECT_TRUE(exists(f)) << s.file << " names " << f << ", which is missing";
    if (attr(*item, "@type") == "animation") checkAnimation(*item, s.resources, s.file);
    checkDisplaySize(*item, s.resources, s.file);
  }
  for (const auto& id : s.ids) EXPECT_TRUE(types.count(id)) << s.file << " lacks the item " << id;
  // a shown text is either one fixed text or translated into every language
  std::function<void(const XmlNode&)> texts = [&](const XmlNode& n) {
    // With no translation or just one, the text counts as fixed. From two on, the set of @lang
    // values must equal kLangs, so a missing language and an unknown one both fail.
    const auto tr = n["translation"];
    if (tr.size() > 1) {
      std::set<std::string> langs;
      for (const auto& t : tr) langs.insert(attr(*t, "@lang"));
      EXPECT_EQ(langs, std::set<std::string>(kLangs.begin(), kLangs.end())) << s.file << ": a text in <" << n.name() << ">";
    }
    // Goes down through all children, so texts in nested groups are reached. The recursion is why
    // texts is a std::function: a lambda held in an auto variable cannot call itself by name.
    for (const auto& c : n.children()) texts(*c);
  };
  texts(*scene);
  // An id the file lacks is passed over here, because the id check above has already reported it.
  for (const auto& [id, type] : s.kinds)
    if (types.count(id)) {
      EXPECT_EQ(types[id], type) << s.file << ": item " << id;
    }
}

// GoogleTest allows only letters, digits and underscores in these names and needs each to be
// unique, so file stems in screens() must still differ once other characters are removed.
INSTANTIATE_TEST_SUITE_P(Screens, DescriptionFile, ::testing::ValuesIn(screens()), [](const auto& info) {
  std::string name = fs::path(info.param.file).stem().string();
  // The cast is needed because isalnum is undefined for negative values, which a plain char can
  // hold.
  name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
             name.end());
  return name;
});

// Gathers the sequence names of the dragonanimation item in both files. If the item is absent the
// set stays empty, so that fails too. Other sequences may be added freely, but these two names
// must stay.
TEST(DescriptionFiles, MascotFigureHasTheSequencesThePopupsStart) {
  for (const char* file : {"resource/common/finishtalepopup.xml", "resource/common/puzzlefinishedpopup.xml"}) {
    auto doc = parse(file);
    ASSERT_TRUE(doc);
    std::vector<const XmlNode*> items;
    collectItems(*doc->first("scene")->first("layer"), items);
    std::set<std::string> names;
    for (const XmlNode* item : items)
      if (attr(*item, "@id") == "dragonanimation")
        for (const auto& g : (*item)["sequences"])
          for (const auto& q : (*g)["sequence"]) names.insert(attr(*q, "@name"));
    EXPECT_TRUE(names.count("okdelayed") && names.count("idle")) << file;
  }
}

// ---------------------------------------------------------------- fixed names and sizes

struct Picture {
  std::string file;
  Size size;
};

// Lists each picture with its normal size; double-size files are derived from the name by the
// test. The table has 10 single entries, 2 for each of 15 pages, 5 finished frames and one logo
// for each language, 50 in all.
std::vector<Picture> fixedPictures() {
  std::vector<Picture> v = {
      {kTale + "cover.png", {181, 180}},
      {kTale + "headerimage.png", {242, 196}},
      {"resource/splash.png", {960, 1332}},
      {"resource/choosepuzzle/puzzleframe.png", {214, 291}},
      {"resource/choosepuzzle/puzzlelayout.png", {181, 257}},
      {"resource/common/scrollbar.png", {20, 60}},
      {"resource/common/star.png", {20, 21}},
      {"resource/common/victorystar.png", {96, 93}},
      {"resource/talescreenui/scrollline.png", {5, 164}},
      {"resource/talescreenui/scrollbutton.png", {11, 38}},
  };
  for (int k = 1; k <= 15; ++k) {
    v.push_back({kTale + "page" + std::to_string(k) + ".jpg", {679, 960}});
    v.push_back({kTale + "thumbnails/page" + std::to_string(k) + ".png", {181, 257}});
  }
  for (int l = 1; l <= 5; ++l) v.push_back({"resource/choosepuzzle/framedone" + std::to_string(l) + ".png", {214, 291}});
  for (const auto& lang : kLangs) v.push_back({"resource/common/logo_" + lang + ".png", {210, 115}});
  return v;
}

// Unlike checkDisplaySize, this treats an unreadable picture as a failure, and the ASSERT ends the
// test at the first one because the size is used right after.
TEST(FixedPictures, ExistAtTheirSizesAndTheirDoubleSizeVariants) {
  for (const auto& p : fixedPictures()) {
    auto size = imageSize(p.file);
    ASSERT_TRUE(size) << p.file << " is missing or not a PNG/JPEG";
    EXPECT_EQ(*size, p.size) << p.file;
    const fs::path f(p.file);
    const std::string hi = (f.parent_path() / (f.stem().string() + "@2x" + f.extension().string())).string();
    if (exists(hi)) {
      EXPECT_EQ(imageSize(hi), (std::optional<Size>(Size{p.size.w * 2, p.size.h * 2}))) << hi;
    }
  }
}

// Goes over the sounds twice: first that the files are there, then that they hold audio. The two
// name lists must be changed together.
TEST(FixedFiles, SoundsAndDataTheCodeOpensByNameExist) {
  std::vector<std::string> files = {"taleId.txt", "strings.lan", "resource/puzzle/stars.json", "resource/fonts/fonts.txt",
                                    kTale + "book.xml"};
  for (const char* s : {"mainmusic", "finishpuzzlemusic", "tap", "snap", "sparkle", "crowd", "quillabee"})
    files.push_back(std::string("resource/sound/") + s + ".mp3");
  for (const auto& f : files) EXPECT_TRUE(exists(f)) << f;
  for (const char* s : {"mainmusic", "finishpuzzlemusic", "tap", "snap", "sparkle", "crowd", "quillabee"}) {
    auto ms = mp3DurationMs(std::string("resource/sound/") + s + ".mp3");
    // At 44100 Hz an MPEG 1 frame lasts about 26 ms, so one frame is too short and two, about 52
    // ms, are enough.
    EXPECT_TRUE(ms && *ms > 50) << s << ".mp3 holds no MPEG audio frames";
  }
}

// The file must have exactly seven lines: the tale's key, a text that may not be empty, and the
// languages in the order of kLangs. Since slurp keeps every byte, carriage returns at the line
// ends would make the comparisons fail.
TEST(TaleId, NamesTheTaleKeyAndFiveLanguages) {
  auto text = slurp(kAssets + "taleId.txt");
  ASSERT_TRUE(text);
  std::vector<std::string> lines;
  std::istringstream in(*text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "chispa");
  EXPECT_FALSE(lines[1].empty());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), kLangs);
}

struct Layout {
  int columns, rows;
};

// For each grid, follows the layout file to its outline picture and then to one mask for each
// piece. The outline must have the same 679x960 as the page pictures in fixedPictures().
TEST(PuzzleLayouts, EachHasItsPiecesOutlineAndMatchingMasks) {
  for (Layout l : std::vector<Layout>{{2, 2}, {3, 3}, {4, 4}, {4, 6}, {5, 7}}) {
    // Columns come first, so 4x6 is 4 across and 6 down. The same text forms the layout's file
    // name and the name of its mask folder.
    const std::string grid = std::to_string(l.columns) + "x" + std::to_string(l.rows);
    auto doc = parse("resource/puzzle/layouts/layout" + grid + ".xml");
    // parse has already added a failure, so the loop just moves on to the next grid.
    if (!doc) continue;
    XmlNode* puzzle = doc->first("layout") ? doc->first("layout")->first("puzzle") : nullptr;
    ASSERT_TRUE(puzzle) << grid;
    EXPECT_EQ(attr(*puzzle, "@columns"), std::to_string(l.columns));
    EXPECT_EQ(attr(*puzzle, "@rows"), std::to_string(l.rows));
    XmlNode* outlines = puzzle->first("outlines");
    ASSERT_TRUE(outlines) << grid;
    const std::string outline = "resource/puzzle/layouts/" + outlines->childValue("file").value_or(outlines->value().value_or(""));
    EXPECT_EQ(imageSize(outline), (std::optional<Size>(Size{679, 960}))) << outline;
    XmlNode* pieces = puzzle->first("pieces");
    ASSERT_TRUE(pieces) << grid;
    const auto items = pieces->child("item");
    const int n = l.columns * l.rows;
    ASSERT_EQ(int(items.size()), n) << grid;
    // Pieces are numbered from the end of the list. In the 2x2 layout n is 4, so piece 1 is
    // items[3] and piece 4 is items[0]. The count check above keeps the index in range.
    for (int i = 1; i <= n; ++i) {
      // piece i is the layout item at position n - i + 1, and its mask covers that item's rectangle
      const XmlNode& item = *items[std::size_t(n - i)];
      const std::string mask = "resource/puzzle/masks/" + grid + "/mask" + std::to_string(i) + ".png";
      auto size = imageSize(mask);
      ASSERT_TRUE(size) << mask << " is missing";
      // One pixel of leeway, since a mask has whole pixels while the layout may give decimals:
      // 180.5 accepts 180 and 181.
      EXPECT_NEAR(size->w, std::stod(attr(item, "@width")), 1.0) << mask;
      EXPECT_NEAR(size->h, std::stod(attr(item, "@height")), 1.0) << mask;
    }
  }
}

// ---------------------------------------------------------------- the tale

std::vector<std::string> split(const std::string& s, char sep) {
  // Starts with one empty field, so the result is never empty and callers may read its first entry
  // unasked. Empty fields are kept: "a,,b" gives three, and an empty text gives one.
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

struct Action {
  std::string event, name;
  std::vector<std::string> targets, params;
  // Tells a left-out target list from one that was written. Outside sequences a left-out list
  // means the item holding the action; inside a sequence it is reported as a failure.
  bool hasTargets = false;
};

// The actions text as the trigger engine reads it: ";" between actions, "event:(name,[ids],[params])".
std::vector<Action> parseActions(const std::string& text, const std::string& where) {
  // Malformed pieces are reported and dropped, and the rest is still read. For example,
  // "tap:(play,[dog|cat],[run])" gives the event tap, the name play, the targets dog and cat and
  // the parameter run.
  std::vector<Action> out;
  // A text that ends in ";" yields one more, empty piece, which is reported as malformed.
  for (const auto& piece : split(text, ';')) {
    // Only the part between the first and second colon is read as the call, so ids and parameters
    // cannot contain a colon.
    auto parts = split(piece, ':');
    if (parts.size() < 2) {
      ADD_FAILURE() << where << ": malformed action " << piece;
      continue;
    }
    const auto open = parts[1].find('('), close = parts[1].rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
      ADD_FAILURE() << where << ": no parenthesised call in " << piece;
      continue;
    }
    auto fields = split(parts[1].substr(open + 1, close - open - 1), ',');
    Action a{parts[0], fields[0], {}, {}, false};
    // Cuts off the first and last character, taken to be the brackets, and splits the rest at "|".
    // An empty "[]" gives one empty entry, not none, so the checks made for each target still run
    // once.
    auto list = [](const std::string& f) { return f.size() >= 2 ? split(f.substr(1, f.size() - 2), '|') : std::vector<std::string>{}; };
    if (fields.size() > 1) a.targets = list(fields[1]), a.hasTargets = true;
    if (fields.size() > 2) a.params = list(fields[2]);
    out.push_back(a);
  }
  return out;
}

// What an action needs of its targets: an item of a kind, and which parameter is a sound id,
// a sequence id, a transition id or a scene id.
enum class Needs { Nothing, AnyItem, Animation, TextItem, Sound, Sequence, Transition, Scene };
// An action name not listed here makes the action test fail, so a new action needs a row with the
// kind of target or parameter it depends on.
const std::map<std::string, Needs>& actionTable() {
  static const std::map<std::string, Needs> t = {
      {"show", Needs::AnyItem},          {"hide", Needs::AnyItem},         {"play", Needs::Animation},
      {"playRandomLoop", Needs::Animation}, {"stop", Needs::Animation},    {"playTransition", Needs::Transition},
      {"playSequence", Needs::Sequence}, {"nextParagraph", Needs::TextItem}, {"previousParagraph", Needs::TextItem},
      {"resetText", Needs::TextItem},    {"playMusic", Needs::Sound},      {"stopMusic", Needs::Nothing},
      {"pauseMusic", Needs::Nothing},    {"resumeMusic", Needs::Nothing},  {"playAmbience", Needs::Sound},
      {"stopAmbience", Needs::Nothing},  {"pauseAmbience", Needs::Nothing}, {"resumeAmbience", Needs::Nothing},
      {"playFX", Needs::Sound},          {"ticker", Needs::AnyItem},       {"thunder", Needs::AnyItem},
      {"float", Needs::AnyItem},         {"gotoScene", Needs::Scene},      {"gotoSettings", Needs::Nothing},
  };
  return t;
}

struct TaleScene {
  std::string id;
  // Borrowed from Tale::book_, like the items below, so a TaleScene is valid only until the suite
  // is torn down.
  const XmlNode* xml;
  std::map<std::string, const XmlNode*> items;  // the scene's own items plus the tale view's layers
  // Ids only: the sounds the scene preloads and the sequences it defines, which its actions name
  // in their first parameter.
  std::set<std::string> sounds, sequences;
};

class Tale : public ::testing::Test {
 protected:
  // Runs once before the suite's tests, so the files are parsed a single time and the tests must
  // only read them. A screen file without a scene or layer is left out here.
  static void SetUpTestSuite() {
    book_ = parse(kTale + "book.xml");
    ui_.clear();
    for (const char* f : {"resource/talescreen.xml", "resource/talescreenui/talescreenui.xml"})
      if (auto d = parse(f); d && d->first("scene") && d->first("scene")->first("layer")) {
        // Keeps the document alive, because ui_ holds plain pointers into it.
        uiDocs_.push_back(d);
        collectItems(*d->first("scene")->first("layer"), ui_);
      }
  }
  static void TearDownTestSuite() {
    book_.reset();
    uiDocs_.clear();
    ui_.clear();
  }

  // Builds the list afresh on each call. A broken book gives an empty list, over which a test's
  // loop would pass without checking anything; the count of 15 scenes in the metadata test guards
  // against that.
  std::vector<TaleScene> scenes() const {
    std::vector<TaleScene> out;
    if (!book_ || !book_->first("book") || !book_->first("book")->first("scenes")) return out;
    for (const auto& s : (*book_->first("book")->first("scenes"))["scene"]) {
      TaleScene t{attr(*s, "@id"), s.get(), {}, {}, {}};
      // The tale view's items go in first and emplace never replaces, so if a scene uses the same
      // id, the view's item is the one found.
      for (const XmlNode* i : ui_) t.items.emplace(attr(*i, "@id"), i);
      for (const auto& layers : (*s)["layers"])
        for (const auto& layer : (*layers)["layer"]) {
          std::vector<const XmlNode*> items;
          collectItems(*layer, items);
          for (const XmlNode* i : items) t.items.emplace(attr(*i, "@id"), i);
        }
      for (const auto& p : (*s)["preloading"])
        for (const auto& snd : (*p)["sound"]) t.sounds.insert(attr(*snd, "@id"));
      for (const auto& g : (*s)["sequences"])
        for (const auto& q : (*g)["sequence"]) t.sequences.insert(attr(*q, "@id"));
      out.push_back(std::move(t));
    }
    return out;
  }

  static XmlNodePtr book_;
  static std::vector<XmlNodePtr> uiDocs_;
  static std::vector<const XmlNode*> ui_;
};
XmlNodePtr Tale::book_;
std::vector<XmlNodePtr> Tale::uiDocs_;
std::vector<const XmlNode*> Tale::ui_;

std::set<std::string> translationLangs(const XmlNode& n) {
  std::set<std::string> langs;
  // A translation without text is not counted, so a language left blank shows up as missing when
  // the result is compared with the full set.
  for (const auto& t : n["translation"])
    if (t->value() && !t->value()->empty()) langs.insert(attr(*t, "@lang"));
  return langs;
}

// Checks the book's own data first and then each scene. The three texts must be filled in for
// exactly the languages of kLangs, and each scene must be a browsable bookscene with pages and
// layers.
TEST_F(Tale, BookHasLocalizedMetadataAndFifteenBrowsableScenes) {
  ASSERT_TRUE(book_ && book_->first("book"));
  const XmlNode& book = *book_->first("book");
  EXPECT_EQ(attr(book, "@id"), "chispa");
  EXPECT_TRUE(book.childValue("author"));
  const std::set<std::string> all(kLangs.begin(), kLangs.end());
  for (const char* tag : {"title", "description", "collection"}) {
    ASSERT_TRUE(book.first(tag)) << tag;
    EXPECT_EQ(translationLangs(*book.first(tag)), all) << tag;
  }
  auto list = scenes();
  ASSERT_EQ(list.size(), 15u);
  std::set<std::string> ids;
  for (const auto& s : list) {
    // insert reports false in second when the id is already there, which catches two scenes
    // sharing one id.
    EXPECT_TRUE(ids.insert(s.id).second) << "scene id " << s.id << " repeats";
    EXPECT_EQ(attr(*s.xml, "@type"), "bookscene") << s.id;
    EXPECT_EQ(attr(*s.xml, "@browse"), "1") << s.id;
    ASSERT_TRUE(s.xml->first("pages") && s.xml->first("layers")) << s.id;
    for (const auto& page : (*s.xml->first("pages"))["page"]) {
      // The lower bound must be truly smaller, so a page of no extent fails as well. Bounds are
      // read as decimals.
      const double b1 = std::stod(attr(*page, "@bound1")), b2 = std::stod(attr(*page, "@bound2"));
      EXPECT_LT(b1, b2) << s.id;
    }
  }
}

TEST_F(Tale, EverySceneNamesOnlyExistingFilesAndPreloadsInEveryVoice) {
  for (const auto& s : scenes()) {
    for (const auto& p : (*s.xml)["preloading"])
      for (const auto& snd : (*p)["sound"])
        for (const auto& lang : kLangs) {
          // All voices share one file name and differ only in the folder. A sound element without
          // text leaves just the folder path, which exists() refuses.
          const std::string f = kTale + "sound/" + lang + "/" + snd->value().value_or("");
          EXPECT_TRUE(exists(f)) << s.id << " preloads " << f;
        }
    for (const auto& layers : (*s.xml)["layers"])
      for (const auto& layer : (*layers)["layer"]) {
        std::vector<const XmlNode*> items;
        collectItems(*layer, items);
        for (const XmlNode* item : items) {
          for (const auto& f : filesOf(*item, kTale)) EXPECT_TRUE(exists(f)) << s.id << " names " << f;
          if (attr(*item, "@type") == "animation") checkAnimation(*item, kTale, s.id);
          checkDisplaySize(*item, kTale, s.id);
        }
      }
  }
}

// Follows text1 of each scene from its words to its recordings: the paragraph in every language,
// the length of each text, and one MP3 for each voice whose measured length must agree with
// durations.json.
TEST_F(Tale, EverySceneHasItsTextAndNarrationInEveryLanguage) {
  // A missing file becomes an empty text, which is not valid JSON, so absent and broken files end
  // up at the same assertion.
  auto durations = nlohmann::json::parse(slurp(kRoot + "/tools/content/sound/durations.json").value_or(""), nullptr, false);
  ASSERT_FALSE(durations.is_discarded()) << "tools/content/sound/durations.json is missing or broken";
  const std::set<std::string> all(kLangs.begin(), kLangs.end());
  for (const auto& s : scenes()) {
    auto it = s.items.find("text1");
    ASSERT_NE(it, s.items.end()) << s.id << " has no text1";
    const XmlNode& text = *it->second;
    EXPECT_EQ(attr(text, "@type"), "scrolltext") << s.id;
    ASSERT_TRUE(text.first("paragraph")) << s.id;
    EXPECT_EQ(translationLangs(*text.first("paragraph")), all) << s.id;
    for (const auto& t : (*text.first("paragraph"))["translation"]) {
      // Line break markers and long dashes become blanks, so the words on either side are counted
      // apart: "one—two" makes two words.
      std::istringstream words(std::regex_replace(t->value().value_or(""), std::regex("\\{linebreak\\}|—"), " "));
      int n = 0;
      // A piece counts as a word if it holds a letter, a digit or a byte from 0x80 up, which in
      // UTF-8 belongs to a character outside ASCII. A hyphen standing alone is not counted.
      for (std::string w; words >> w;) n += std::any_of(w.begin(), w.end(), [](unsigned char c) { return std::isalnum(c) || c >= 0x80; });
      EXPECT_TRUE(n >= 40 && n <= 90) << s.id << " " << attr(*t, "@lang") << " has " << n << " words";
    }
    const std::string speech = text.childValue("speech").value_or("");
    ASSERT_FALSE(speech.empty()) << s.id << " text1 has no speech";
    for (const auto& lang : kLangs) {
      const std::string f = kTale + "sound/" + lang + "/" + speech;
      auto ms = mp3DurationMs(f);
      ASSERT_TRUE(ms) << f << " is missing or holds no audio";
      ASSERT_TRUE(durations.contains(lang) && durations[lang].contains(speech)) << "no duration for " << f;
      const double known = durations[lang][speech].get<double>();
      EXPECT_GT(known, 5000) << f;
      // The leeway of 150 ms is a little under six MPEG 1 frames at 44100 Hz. A recording whose
      // length changes by more needs a new entry in durations.json.
      EXPECT_NEAR(*ms, known, 150.0) << f << ": durations.json is out of date";
    }
    // the text layer is the one the text setting hides
    bool inTextLayer = false;
    // Looks only at the direct items of layers with istext 1, so text1 inside a group there would
    // not be found.
    for (const auto& layers : (*s.xml)["layers"])
      for (const auto& layer : (*layers)["layer"])
        if (attr(*layer, "@istext") == "1")
          for (const auto& item : (*layer)["item"]) inTextLayer |= attr(*item, "@id") == "text1";
    EXPECT_TRUE(inTextLayer) << s.id << ": text1 belongs in the layer with istext 1";
  }
}

// Collects the actions of each scene from four sources, namely the scene, its pages, its items and
// its sequence tasks, and then looks up each target and parameter among the ids the scene really
// has.
TEST_F(Tale, ActionsNameExistingItemsSoundsSequencesTransitionsAndScenes) {
  const auto list = scenes();
  std::set<std::string> sceneIds;
  for (const auto& s : list) sceneIds.insert(s.id);
  for (const auto& s : list) {
    // every actions text of the scene, with its source's id ("" inside sequences)
    std::vector<std::pair<std::string, std::string>> texts;
    // The name given here becomes the target when the scene's own action has none, just as an
    // item's or page's id does below.
    texts.emplace_back("mainScene", attr(*s.xml, "@actions"));
    for (const auto& p : (*s.xml)["pages"])
      for (const auto& page : (*p)["page"]) texts.emplace_back(attr(*page, "@id"), attr(*page, "@actions"));
    for (const auto& [id, item] : s.items) texts.emplace_back(id, attr(*item, "@actions"));
    std::vector<Action> actions;
    for (const auto& [source, text] : texts)
      if (!text.empty())
        for (auto& a : parseActions(text, s.id)) {
          // Without a written list the action applies to its source, so an item's "tap:(hide)" is
          // checked as if it named that item.
          if (!a.hasTargets) a.targets = {source};
          actions.push_back(a);
        }
    for (const auto& g : (*s.xml)["sequences"])
      for (const auto& q : (*g)["sequence"]) {
        const auto tasks = (*q)["task"];
        // Must stop the test when it fails: with no tasks, size() - 1 would wrap round to a huge
        // index.
        ASSERT_FALSE(tasks.empty()) << s.id << " sequence " << attr(*q, "@id");
        EXPECT_NE(attr(*tasks[tasks.size() - 1], "@actions"), "pause") << s.id << ": a sequence cannot end with a pause";
        for (std::size_t i = 0; i < tasks.size(); ++i) {
          const std::string text = attr(*tasks[i], "@actions");
          if (text == "pause") {
            // Only the first of two neighbouring pauses is reported. The bound is tested before
            // the next task is read.
            EXPECT_FALSE(i + 1 < tasks.size() && attr(*tasks[i + 1], "@actions") == "pause") << s.id << ": two pauses in a row";
            continue;
          }
          EXPECT_TRUE(tasks[i]->hasAttr("@time")) << s.id << ": a task without time";
          for (auto& a : parseActions(text, s.id)) {
            EXPECT_TRUE(a.hasTargets) << s.id << ": an action in a sequence without targets does nothing: " << a.name;
            actions.push_back(a);
          }
        }
      }
    for (const auto& a : actions) {
      auto need = actionTable().find(a.name);
      // An unknown name ends the test, since need is dereferenced below.
      ASSERT_NE(need, actionTable().end()) << s.id << ": unknown action " << a.name;
      const std::string p1 = a.params.empty() ? "" : a.params[0];
      // Sound, sequence and scene parameters are also checked here, once for each target, although
      // they do not depend on it.
      for (const auto& target : a.targets) {
        const XmlNode* item = s.items.count(target) ? s.items.at(target) : nullptr;
        switch (need->second) {
          case Needs::AnyItem:
            EXPECT_TRUE(item) << s.id << ": " << a.name << " on unknown item " << target;
            break;
          case Needs::Animation: {
            if (!item || attr(*item, "@type") != "animation") {
              ADD_FAILURE() << s.id << ": " << a.name << " needs an animation: " << target;
              break;
            }
            std::set<std::string> names;
            for (const auto& g : (*item)["sequences"])
              for (const auto& q : (*g)["sequence"]) names.insert(attr(*q, "@name"));
            // stop is the one animation action whose first parameter is not checked as a sequence
            // name.
            if (a.name != "stop") {
              EXPECT_TRUE(names.count(p1)) << s.id << ": " << target << " has no sequence " << p1;
            }
            // A further sequence name is optional. It is the third parameter of play but the
            // fourth of the other animation actions: "[run|1|idle]" for play checks idle. An empty
            // entry is passed over.
            const std::size_t nextAt = a.name == "play" ? 2 : 3;
            if (a.params.size() > nextAt && !a.params[nextAt].empty()) {
              EXPECT_TRUE(names.count(a.params[nextAt])) << s.id << ": " << target << " has no sequence " << a.params[nextAt];
            }
            break;
          }
          case Needs::TextItem:
            EXPECT_TRUE(item && (attr(*item, "@type") == "scrolltext" || attr(*item, "@type") == "text")) << s.id << ": " << target;
            break;
          case Needs::Transition: {
            if (!item) {
              ADD_FAILURE() << s.id << ": playTransition on unknown item " << target;
              break;
            }
            std::set<std::string> ids;
            for (const auto& g : (*item)["transitions"])
              for (const auto& t : (*g)["transition"]) ids.insert(attr(*t, "@id"));
            EXPECT_TRUE(ids.count(p1)) << s.id << ": " << target << " has no transition " << p1;
            break;
          }
          case Needs::Sound:
            // The sound must be preloaded by this very scene; being preloaded in another one is
            // not enough.
            EXPECT_TRUE(s.sounds.count(p1)) << s.id << ": sound " << p1 << " is not preloaded";
            break;
          case Needs::Sequence:
            EXPECT_TRUE(s.sequences.count(p1)) << s.id << ": no sequence " << p1;
            break;
          case Needs::Scene:
            // Looks through the whole book, so a scene may lead forward, back or to itself. That
            // is why the ids are gathered before any scene is checked.
            EXPECT_TRUE(sceneIds.count(p1)) << s.id << ": no scene " << p1;
            break;
          case Needs::Nothing:
            break;
        }
      }
    }
  }
}

// Gathers action names from the whole book and requires the ones listed at the end. The list is
// shorter than actionTable(): nextParagraph or pauseMusic, for example, may go unused.
TEST_F(Tale, UsesEveryKindOfActionAndSequenceAcrossTheScenes) {
  std::set<std::string> used;
  bool looped = false, paused = false;
  auto scan = [&](const std::string& text) {
    // "pause" is a task's whole text and not an action, so parseActions would report it as
    // malformed.
    if (text.empty() || text == "pause") return;
    for (const auto& a : parseActions(text, "book.xml")) used.insert(a.name);
  };
  for (const auto& s : scenes()) {
    scan(attr(*s.xml, "@actions"));
    for (const auto& [id, item] : s.items) scan(attr(*item, "@actions"));
    for (const auto& p : (*s.xml)["pages"])
      for (const auto& page : (*p)["page"]) scan(attr(*page, "@actions"));
    for (const auto& g : (*s.xml)["sequences"])
      for (const auto& q : (*g)["sequence"]) {
        looped |= q->hasAttr("@loop");
        for (const auto& t : (*q)["task"]) {
          paused |= attr(*t, "@actions") == "pause";
          scan(attr(*t, "@actions"));
        }
      }
  }
  for (const char* name : {"show", "hide", "play", "playRandomLoop", "stop", "playTransition", "playSequence", "resetText",
                           "playMusic", "playAmbience", "playFX", "ticker", "thunder", "float", "gotoScene"})
    EXPECT_TRUE(used.count(name)) << "no scene uses " << name;
  EXPECT_TRUE(looped) << "no sequence loops";
  EXPECT_TRUE(paused) << "no sequence pauses";
}

// ---------------------------------------------------------------- strings and fonts

// Texts the code hands to t() as literals.
std::set<std::string> codeKeys() {
  std::set<std::string> keys;
  // Finds calls written as .t( followed by a quoted text, which may hold escaped quotes and may
  // start on the next line. The text is kept as it stands in the source, and a key passed in a
  // variable is not found.
  const std::regex call(R"re(\.t\(\s*"((?:[^"\\]|\\.)*)")re");
  for (const auto& e : fs::recursive_directory_iterator(kRoot + "/src/app")) {
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    const std::string text = slurp(e.path().string()).value_or("");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
      keys.insert((*it)[1].str());
  }
  return keys;
}

// First reads which languages each key has, then compares that with kLangs, and last makes sure
// that each key in use is there. A key that no code uses is allowed but must still be complete.
TEST(Strings, EveryKeyTheCodeTranslatesIsThereInAllFiveLanguages) {
  auto doc = parse("strings.lan");
  ASSERT_TRUE(doc && doc->first("strings"));
  const XmlNode& strings = *doc->first("strings");
  const std::string source = attr(strings, "@originallanguage");
  std::map<std::string, std::set<std::string>> langs;
  for (const auto& s : strings["string"]) {
    const std::string key = s->childValue("original").value_or("");
    ASSERT_FALSE(key.empty());
    EXPECT_FALSE(isspace(static_cast<unsigned char>(key.front())) || isspace(static_cast<unsigned char>(key.back())))
        << "key with surrounding blanks: [" << key << "]";
    // Has to come before langs[key], which creates the entry and would make every key look
    // repeated.
    EXPECT_FALSE(langs.count(key)) << "key repeats: " << key;
    auto& l = langs[key];
    // The key is itself the text in the original language, so that language counts as present
    // without a translation.
    if (!source.empty()) l.insert(source);
    for (const auto& tr : (*s)["translations"])
      for (const auto& lang : translationLangs(*tr)) l.insert(lang);
  }
  const std::set<std::string> all(kLangs.begin(), kLangs.end());
  for (const auto& [key, l] : langs) EXPECT_EQ(l, all) << "key " << key;
  std::set<std::string> needed = codeKeys();
  // codeKeys() sees only literal texts inside t() calls, so these keys are added by hand.
  for (const char* k : {"¿Seguro que quieres salir?", "Parece que hay algún problema con la conexión a Internet.", "uno", "dos",
                        "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"})
    needed.insert(k);
  for (const auto& k : needed) EXPECT_TRUE(langs.count(k)) << "strings.lan lacks the key " << k;
}

// Reads the name=file table, checks that each file is a font, and then looks for font names in all
// XML files under assets/.
TEST(Fonts, EveryFontNameInUseMapsToABundledFontFile) {
  std::map<std::string, std::string> table;
  std::istringstream in(slurp(kAssets + "resource/fonts/fonts.txt").value_or(""));
  for (std::string line; std::getline(in, line);) {
    // Splits at the first equals sign, so a font name cannot contain one. Lines without it are
    // ignored, and blanks around it would become part of the name or file.
    const auto eq = line.find('=');
    if (eq != std::string::npos) table[line.substr(0, eq)] = line.substr(eq + 1);
  }
  ASSERT_FALSE(table.empty()) << "resource/fonts/fonts.txt is missing or empty";
  for (const auto& [name, file] : table) {
    auto bytes = slurp(kAssets + "resource/fonts/" + file);
    ASSERT_TRUE(bytes && bytes->size() > 12) << name << " -> " << file << " is missing";
    // The first four bytes tell TrueType (0, 1, 0, 0) and OpenType with CFF outlines (OTTO) from
    // other files. The length of 4 must be given, because the text starts with a zero byte and
    // would otherwise end there.
    EXPECT_TRUE(bytes->compare(0, 4, std::string("\0\1\0\0", 4)) == 0 || bytes->compare(0, 4, "OTTO") == 0) << file << " is no font";
  }
  // These two names are required even if no XML file mentions them.
  std::set<std::string> used = {"Questrian", "Bariol-Bold"};
  // The word boundary keeps longer attribute names that merely end in "font", such as titlefont,
  // from matching.
  const std::regex font(R"re(\bfont="([^"]*)")re");
  for (const auto& e : fs::recursive_directory_iterator(kAssets)) {
    if (e.path().extension() != ".xml") continue;
    const std::string text = slurp(e.path().string()).value_or("");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), font); it != std::sregex_iterator(); ++it) used.insert((*it)[1].str());
  }
  for (const auto& name : used) EXPECT_TRUE(table.count(name)) << "fonts.txt has no font for " << name;
  EXPECT_TRUE(fs::is_directory(kAssets + "resource/fonts/licenses")) << "the fonts' licences are missing";
}

}  // namespace
