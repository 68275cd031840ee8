// Files the code opens by fixed names: the app-wide sounds, taleId.txt, the puzzle pictures and
// UI art at their sizes, the five layouts with masks matching their pieces, strings.lan and the
// font table.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "assets.h"

namespace fs = std::filesystem;
using namespace content;

namespace {

// The path in file is relative to the asset root: imageSize, like exists, parse and mp3DurationMs
// in these tests, is handed paths without kAssets, while slurp gets the full path.
struct Picture {
  std::string file;
  Size size;
};

// Builds the list in code because most entries follow a numbering: 15 pages with a thumbnail each,
// 5 finished frames and one logo per entry of kLangs. The finished frames share the size of
// puzzleframe.png, and the thumbnails that of puzzlelayout.png.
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
  for (int l = 1; l <= 5; ++l)
    v.push_back({"resource/choosepuzzle/framedone" + std::to_string(l) + ".png", {214, 291}});
  for (const auto& lang : kLangs)
    v.push_back({"resource/common/logo_" + lang + ".png", {210, 115}});
  return v;
}

TEST(FixedPictures, ExistAtTheirSizesAndTheirDoubleSizeVariants) {
  for (const auto& p : fixedPictures()) {
    auto size = imageSize(p.file);
    // ASSERT ends the whole test at the first unreadable picture, which keeps the dereference
    // below valid; a wrong size only records a failure and the loop goes on.
    ASSERT_TRUE(size) << p.file << " is missing or not a PNG/JPEG";
    EXPECT_EQ(*size, p.size) << p.file;
    checkTwin(p.file, "fixed picture");
  }
}

TEST(FixedFiles, SoundsAndDataTheCodeOpensByNameExist) {
  std::vector<std::string> files = {"taleId.txt", "strings.lan", "resource/puzzle/stars.json",
                                    "resource/fonts/fonts.txt", kTale + "book.xml"};
  for (const char* s :
       {"mainmusic", "finishpuzzlemusic", "tap", "snap", "sparkle", "crowd", "quillabee"})
    files.push_back(std::string("resource/sound/") + s + ".mp3");
  for (const auto& f : files) EXPECT_TRUE(exists(f)) << f;
  // Repeats the names of the loop above, so a new sound has to be added to both lists. The null
  // check comes first because the duration is optional.
  for (const char* s :
       {"mainmusic", "finishpuzzlemusic", "tap", "snap", "sparkle", "crowd", "quillabee"}) {
    auto ms = mp3DurationMs(std::string("resource/sound/") + s + ".mp3");
    EXPECT_TRUE(ms && *ms > 50) << s << ".mp3 holds no MPEG audio frames";
  }
}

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

TEST(PuzzleLayouts, EachHasItsPiecesOutlineAndMatchingMasks) {
  // Columns come first, in the pairs as well as in the file names: {4, 6} reads layout4x6.xml and
  // expects 24 pieces.
  for (Layout l : std::vector<Layout>{{2, 2}, {3, 3}, {4, 4}, {4, 6}, {5, 7}}) {
    const std::string grid = std::to_string(l.columns) + "x" + std::to_string(l.rows);
    auto doc = parse("resource/puzzle/layouts/layout" + grid + ".xml");
    if (!doc) continue;
    XmlNode* puzzle = doc->first("layout") ? doc->first("layout")->first("puzzle") : nullptr;
    ASSERT_TRUE(puzzle) << grid;
    EXPECT_EQ(attr(*puzzle, "@columns"), std::to_string(l.columns));
    EXPECT_EQ(attr(*puzzle, "@rows"), std::to_string(l.rows));
    XmlNode* outlines = puzzle->first("outlines");
    ASSERT_TRUE(outlines) << grid;
    // The file name is taken from a file child if there is one, otherwise from the text of the
    // outlines element itself.
    const std::string outline = "resource/puzzle/layouts/" + outlines->childValue("file").value_or(
                                                                 outlines->value().value_or(""));
    // Compares optionals, so an unreadable outline fails as a mismatch without being dereferenced.
    // The expected size is also that of the page pictures.
    EXPECT_EQ(imageSize(outline), (std::optional<Size>(Size{679, 960}))) << outline;
    XmlNode* pieces = puzzle->first("pieces");
    ASSERT_TRUE(pieces) << grid;
    const auto items = pieces->child("item");
    const int n = l.columns * l.rows;
    // Must stay ahead of the loop, which indexes items from n - 1 down to 0 and relies on there
    // being exactly n of them.
    ASSERT_EQ(int(items.size()), n) << grid;
    // Masks are numbered from 1 and run against the item order: in the 2x2 layout mask1 belongs to
    // items[3] and mask4 to items[0].
    for (int i = 1; i <= n; ++i) {
      // piece i is the layout item at position n - i + 1, and its mask covers that item's rectangle
      const XmlNode& item = *items[std::size_t(n - i)];
      const std::string mask =
          "resource/puzzle/masks/" + grid + "/mask" + std::to_string(i) + ".png";
      auto size = imageSize(mask);
      ASSERT_TRUE(size) << mask << " is missing";
      // Item sizes are read as decimals while mask sizes are whole pixels, hence the tolerance of
      // one: a width of 339.5 accepts a mask 339 or 340 wide.
      EXPECT_NEAR(size->w, std::stod(attr(item, "@width")), 1.0) << mask;
      EXPECT_NEAR(size->h, std::stod(attr(item, "@height")), 1.0) << mask;
    }
  }
}

// ---------------------------------------------------------------- strings and fonts

// Texts the code hands to t() as literals.
std::set<std::string> codeKeys() {
  std::set<std::string> keys;
  // Matches a member call such as x.t("...") or x->t("..."), with blanks or line breaks allowed
  // before the quote. Escaped characters do not end the literal and are captured as written in the
  // source. A key passed through a variable is not found.
  const std::regex call(R"re((?:\.|->)t\(\s*"((?:[^"\\]|\\.)*)")re");
  for (const auto& e : fs::recursive_directory_iterator(kRoot + "/src/app")) {
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    // The match iterators point into this string and into the regex, so both need to be named
    // objects that outlive the loop.
    const std::string text = slurp(e.path().string()).value_or("");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call);
         it != std::sregex_iterator(); ++it)
      keys.insert((*it)[1].str());
  }
  return keys;
}

TEST(Strings, EveryKeyTheCodeTranslatesIsThereInAllFiveLanguages) {
  auto doc = parse("strings.lan");
  ASSERT_TRUE(doc && doc->first("strings"));
  const XmlNode& strings = *doc->first("strings");
  const std::string source = attr(strings, "@originallanguage");
  std::map<std::string, std::set<std::string>> langs;
  for (const auto& s : strings["string"]) {
    const std::string key = s->childValue("original").value_or("");
    ASSERT_FALSE(key.empty());
    // The cast matters because keys may begin with a non-ASCII byte, as "¿" does, and isspace is
    // undefined for negative values. front() and back() rely on the emptiness check above.
    EXPECT_FALSE(isspace(static_cast<unsigned char>(key.front())) ||
                 isspace(static_cast<unsigned char>(key.back())))
        << "key with surrounding blanks: [" << key << "]";
    // Has to run before langs[key], which creates the entry and would make every key look
    // repeated.
    EXPECT_FALSE(langs.count(key)) << "key repeats: " << key;
    auto& l = langs[key];
    // The original text itself serves as the version in the source language, so no translation
    // element is needed for it.
    if (!source.empty()) l.insert(source);
    for (const auto& tr : (*s)["translations"])
      for (const auto& lang : translationLangs(*tr)) l.insert(lang);
  }
  const std::set<std::string> all(kLangs.begin(), kLangs.end());
  // Set equality works both ways: a missing language fails, and so does one that kLangs does not
  // contain.
  for (const auto& [key, l] : langs) EXPECT_EQ(l, all) << "key " << key;
  std::set<std::string> needed = codeKeys();
  // These keys are required whether or not codeKeys finds them as literals in a t() call.
  for (const char* k :
       {"¿Seguro que quieres salir?", "Parece que hay algún problema con la conexión a Internet.",
        "uno", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve"})
    needed.insert(k);
  for (const auto& k : needed) EXPECT_TRUE(langs.count(k)) << "strings.lan lacks the key " << k;
}

TEST(Fonts, EveryFontNameInUseMapsToABundledFontFile) {
  std::map<std::string, std::string> table;
  std::istringstream in(slurp(kAssets + "resource/fonts/fonts.txt").value_or(""));
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    // Splits at the first '=', so "A=b.ttf" maps A to b.ttf. Lines without '=' are ignored, and
    // for a repeated name the last line wins.
    if (eq != std::string::npos) table[line.substr(0, eq)] = line.substr(eq + 1);
  }
  ASSERT_FALSE(table.empty()) << "resource/fonts/fonts.txt is missing or empty";
  for (const auto& [name, file] : table) {
    auto bytes = slurp(kAssets + "resource/fonts/" + file);
    ASSERT_TRUE(bytes && bytes->size() > 12) << name << " -> " << file << " is missing";
    // A font file starts with the bytes 0, 1, 0, 0 for TrueType outlines or with OTTO for CFF
    // ones. The explicit length 4 is needed because the first literal begins with a null byte and
    // would otherwise give an empty string.
    EXPECT_TRUE(bytes->compare(0, 4, std::string("\0\1\0\0", 4)) == 0 ||
                bytes->compare(0, 4, "OTTO") == 0)
        << file << " is no font";
  }
  // These two names are required even if no XML file mentions them; the rest come from the font
  // attributes of every XML file under the assets.
  std::set<std::string> used = {"Questrian", "Bariol-Bold"};
  const std::regex font(R"re(\bfont="([^"]*)")re");
  for (const auto& e : fs::recursive_directory_iterator(kAssets)) {
    if (e.path().extension() != ".xml") continue;
    const std::string text = slurp(e.path().string()).value_or("");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), font);
         it != std::sregex_iterator(); ++it)
      used.insert((*it)[1].str());
  }
  for (const auto& name : used)
    EXPECT_TRUE(table.count(name)) << "fonts.txt has no font for " << name;
  EXPECT_TRUE(fs::is_directory(kAssets + "resource/fonts/licenses"))
      << "the fonts' licences are missing";
}

// The characters a TrueType font maps to a glyph (its Unicode cmap, format 4 or 12).
std::set<char32_t> fontCharacters(const std::string& bytes) {
  std::set<char32_t> out;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  // Font data is big-endian: bytes 01 02 give 0x0102. Reads past the end return 0, so a truncated
  // font yields zero counts and offsets instead of reading outside the string.
  auto u16 = [&](std::size_t i) -> std::uint32_t {
    return i + 2 <= n ? std::uint32_t(b[i] << 8 | b[i + 1]) : 0;
  };
  auto u32 = [&](std::size_t i) -> std::uint32_t {
    return i + 4 <= n ? (u16(i) << 16 | u16(i + 2)) : 0;
  };
  std::size_t cmap = 0;
  // The table directory starts at byte 12 with 16 bytes per table: the tag first, the table's
  // offset 8 bytes in. Offset 0 can stand for "not found" because the file header lies there.
  for (std::uint32_t t = 0, count = u16(4); t < count; ++t)
    if (bytes.compare(12 + 16 * t, 4, "cmap") == 0) cmap = u32(12 + 16 * t + 8);
  if (cmap == 0) return out;
  std::size_t best = 0;
  int bestRank = 0;
  for (std::uint32_t r = 0, count = u16(cmap + 2); r < count; ++r) {
    const std::size_t rec = cmap + 4 + 8 * r;
    // Subtable offsets count from the start of the cmap table, not of the file.
    const std::size_t sub = cmap + u32(rec + 4);
    const std::uint32_t platform = u16(rec), encoding = u16(rec + 2), format = u16(sub);
    // Format 12 is preferred because it reaches beyond U+FFFF. Format 4 counts only for the
    // Unicode platform (0) or the Windows Unicode encoding (3, 1); rank 0 is never chosen. Among
    // equals the first record stays.
    const int rank = format == 12                                                           ? 3
                     : (format == 4 && (platform == 0 || (platform == 3 && encoding == 1))) ? 2
                                                                                            : 0;
    if (rank > bestRank) best = sub, bestRank = rank;
  }
  if (bestRank == 3) {
    // Each 12-byte group holds a first character, a last character and a start glyph, which is not
    // looked at here. The 0x30000 limit bounds the loop when a group claims a huge range.
    for (std::uint32_t g = 0, groups = u32(best + 12); g < groups; ++g)
      for (std::uint32_t c = u32(best + 16 + 12 * g);
           c <= u32(best + 16 + 12 * g + 4) && c < 0x30000; ++c)
        out.insert(c);
  } else if (bestRank == 2) {
    const std::uint32_t segs = u16(best + 6) / 2;
    // Four parallel arrays with 2 bytes per segment, and 2 bytes of padding after the first. With
    // 2 segments they start at offsets 14, 20, 24 and 28 of the subtable.
    const std::size_t ends = best + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs,
                      ranges = deltas + 2 * segs;
    for (std::uint32_t i = 0; i < segs; ++i) {
      const std::uint32_t start = u16(starts + 2 * i), end = u16(ends + 2 * i),
                          delta = u16(deltas + 2 * i), range = u16(ranges + 2 * i);
      // 0xFFFF is skipped since it only marks the closing segment. The 32-bit counter can step
      // past an end of 0xFFFF without wrapping.
      for (std::uint32_t c = start; c <= end && c != 0xFFFF; ++c) {
        // With range 0 the glyph is character plus delta modulo 65536: 0x41 with delta 0xFFC3
        // gives glyph 4. Otherwise range is a byte offset counted from its own place in the array
        // to the glyph entry.
        std::uint32_t glyph =
            range == 0 ? (c + delta) & 0xFFFF : u16(ranges + 2 * i + range + 2 * (c - start));
        // A stored glyph 0 means "no glyph", so delta must not be added to it, or the character
        // would seem present.
        if (range != 0 && glyph != 0) glyph = (glyph + delta) & 0xFFFF;
        if (glyph != 0) out.insert(c);
      }
    }
  }
  return out;
}

// Expects well-formed UTF-8. The lead byte gives the length and the top bits, and each following
// byte adds six: C3 B1 becomes 03, then 03 << 6 | 31 = F1, the letter ñ. A sequence cut off at the
// end of the string does not read past it.
std::u32string decodeUtf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len && i + k < s.size(); ++k)
      cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += cp;
    i += len;
  }
  return out;
}

// Appends the texts without separators, which is enough because the caller only wants the set of
// characters. Text in other elements is ignored, but their children are still searched.
void collectTexts(const XmlNode& n, std::string& out) {
  if ((n.name() == "translation" || n.name() == "original") && n.value()) out += *n.value();
  for (const auto& c : n.children()) collectTexts(*c, out);
}

TEST(Fonts, EveryBundledFontDrawsEveryLetterTheTextsUse) {
  // every shown text: the tale, the strings file, the screens, and the language names the code
  // writes
  std::string texts = "Español English Français François Deutsch Italiano 0123456789 - , ";
  std::vector<std::string> files = {kTale + "book.xml", "strings.lan"};
  for (const auto& e : fs::recursive_directory_iterator(kAssets + "resource"))
    if (e.path().extension() == ".xml") files.push_back(fs::relative(e.path(), kAssets).string());
  for (const auto& f : files)
    if (auto doc = parse(f)) collectTexts(*doc, texts);
  // Control characters such as line breaks inside XML texts need no glyph and are left out.
  std::set<char32_t> needed;
  for (char32_t c : decodeUtf8(texts))
    if (c >= 0x20) needed.insert(c);
  std::istringstream in(slurp(kAssets + "resource/fonts/fonts.txt").value_or(""));
  // A set, so a file that several font names share is checked once.
  std::set<std::string> fontFiles;
  for (std::string line; std::getline(in, line);)
    if (auto eq = line.find('='); eq != std::string::npos) fontFiles.insert(line.substr(eq + 1));
  ASSERT_FALSE(fontFiles.empty());
  for (const auto& file : fontFiles) {
    const auto have = fontCharacters(slurp(kAssets + "resource/fonts/" + file).value_or(""));
    ASSERT_FALSE(have.empty()) << file << " has no Unicode character map";
    // Every font must cover all the characters, whichever font a given text is shown in.
    for (char32_t c : needed)
      EXPECT_TRUE(have.count(c)) << file << " has no glyph for U+" << std::hex << std::uppercase
                                 << unsigned(c);
  }
}

}  // namespace
