// Text objects and the font table; see text.h.
#include "engine/display/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {
// Turns a string, a font name and a size into wrapped lines and one white raster that is coloured
// while drawing. Setters only mark the layout stale; the next measurement or draw runs layout(),
// which finds the font file through the font table, opens it at device size, wraps, measures and
// renders. lines_, runs_ and lineX_ hold one entry per line and have to stay in step. Line
// positions and advances are kept or measured in raster pixels and divided by scale_ on the way
// out.
const char* kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";

bool ttfReady() {
  // The result of the one attempt is kept, so a failure is logged once and later layouts give up
  // at once.
  static int state = 0;  // 0 untried, 1 ready, -1 failed
  if (state == 0) {
    state = TTF_Init() == 0 ? 1 : -1;
    if (state < 0) log(std::string("Text: cannot start the font rasteriser: ") + TTF_GetError());
  }
  return state > 0;
}

}  // namespace

struct FontFace {
  TTF_Font* ttf = nullptr;
};

namespace {
// Open fonts by file and pixel size; kept for the whole run (a handful of sizes per font).
struct OpenFonts {
  // A map keeps its entries in place while others are added, so the face pointers that text
  // objects hold stay valid.
  std::map<std::pair<std::string, int>, FontFace> fonts;
  ~OpenFonts() {
    for (auto& [key, f] : fonts)
      if (f.ttf) TTF_CloseFont(f.ttf);
  }
};

// Null when the font cannot be opened (said once).
const FontFace* openFace(const std::string& file, int px) {
  static OpenFonts open;
  auto key = std::make_pair(file, px);
  auto it = open.fonts.find(key);
  if (it == open.fonts.end()) {
    TTF_Font* f = TTF_OpenFont(file.c_str(), px);
    if (!f) log("Text: cannot open the font " + file + ": " + TTF_GetError());
    // A failed open is stored too, as a null font, so the same file and size is neither tried nor
    // logged again.
    it = open.fonts.emplace(key, FontFace{f}).first;
  }
  return it->second.ttf ? &it->second : nullptr;
}

// Gives 0 for an empty string and also when measuring fails.
int textWidth(TTF_Font* f, const std::string& s) {
  int w = 0, h = 0;
  if (s.empty() || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Splits a word wider than the line into pieces that fit, at character boundaries; each
// piece as (offset in the word, length).
std::vector<std::pair<size_t, size_t>> breakWord(TTF_Font* f, const std::string& word, int maxW) {
  std::vector<std::pair<size_t, size_t>> out;
  size_t from = 0;
  for (size_t i = 0; i < word.size();) {
    // n grows to the character's full length in bytes: UTF-8 continuation bytes have 10 as their
    // top two bits, so they stay with the byte that leads them.
    size_t n = 1;
    while (i + n < word.size() && (static_cast<unsigned char>(word[i + n]) & 0xC0) == 0x80) ++n;
    // The i > from test gives every piece at least one character, even if that one is wider than
    // the line.
    if (i > from && textWidth(f, word.substr(from, i + n - from)) > maxW) {
      out.emplace_back(from, i - from);
      from = i;
    }
    i += n;
  }
  // The rest is added without a test, so there is always a last piece for wrap to take.
  out.emplace_back(from, word.size() - from);
  return out;
}

// A line as wrapped, and where its runs of characters come from in the text.
struct WrappedLine {
  std::string text;
  std::vector<Text::LineRun> runs;
  void add(const std::string& source, size_t at, size_t length) {
    if (!text.empty()) text += ' ';
    runs.push_back({at, text.size(), length});
    text.append(source, at, length);
  }
};

// Every newline ends a line, so "a\n" gives two lines, the second empty, and an empty text gives
// one empty line. Without a width limit spaces are kept as written; with one, a row of spaces
// shrinks to a single space.
std::vector<WrappedLine> wrap(TTF_Font* f, const std::string& text, int maxW) {
  std::vector<WrappedLine> lines;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl;
    // Drops the carriage return of a Windows line ending, which would otherwise be measured and
    // drawn.
    if (end > start && text[end - 1] == '\r') --end;
    if (maxW <= 0) {
      WrappedLine line;
      if (end > start) line.add(text, start, end - start);
      lines.push_back(std::move(line));
    } else {
      WrappedLine cur;
      size_t p = start;
      while (p <= end) {
        size_t sp = text.find(' ', p);
        if (sp == std::string::npos || sp > end) sp = end;
        const size_t at = p, length = sp - p;
        // Stepping past the space also ends the loop: for the last word sp is end, so p becomes
        // end + 1.
        p = sp + 1;
        if (length == 0) continue;
        const std::string word = text.substr(at, length);
        if (textWidth(f, cur.text.empty() ? word : cur.text + " " + word) <= maxW) {
          cur.add(text, at, length);
          continue;
        }
        if (!cur.text.empty()) lines.push_back(std::move(cur));
        // The line was moved from just above, so it is reset before it takes the next word.
        cur = {};
        // A word that fits on a line of its own comes back as one piece and simply starts the new
        // line. For a longer one, all pieces but the last become full lines, and the last stays
        // open for the words that follow.
        const auto pieces = breakWord(f, word, maxW);
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
          WrappedLine piece;
          piece.add(text, at + pieces[i].first, pieces[i].second);
          lines.push_back(std::move(piece));
        }
        cur.add(text, at + pieces.back().first, pieces.back().second);
      }
      lines.push_back(std::move(cur));
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}
}  // namespace

TextAlign textAlignFromName(const std::string& name) {
  if (name == "center" || name == "centre") return TextAlign::Center;
  if (name == "right") return TextAlign::Right;
  return TextAlign::Left;
}

// ---- Fonts ----

FontTable::FontTable() {
  // Names the description files use → files the content build puts in resource/fonts/.
  files_ = {
      {"Questrian", "Questrian.ttf"},
      {"Bariol-Bold", "Bariol-Bold.ttf"},
      {"Bariol", "Bariol-Regular.ttf"},
  };
}

// Kept in a second map as well, so that loading a table later can put the entry back on top.
void FontTable::map(const std::string& name, const std::string& file) {
  files_[name] = file;
  manual_[name] = file;
}

// Reads fonts.txt once per resource folder; entries set with map() win over it.
void FontTable::loadTableFrom(const std::string& dir) {
  if (dir == loadedDir_) return;
  // Set before reading, so a folder without fonts.txt is not looked at again on each call.
  loadedDir_ = dir;
  std::ifstream in(joinPath(dir, "fonts.txt"));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0) continue;
    // Splits at the first equals sign and trims nothing, so spaces around it become part of the
    // name or the file.
    const std::string name = line.substr(0, eq), file = line.substr(eq + 1);
    // Only plain file names inside the font folder are taken; a path or two dots in a row gets the
    // entry ignored.
    if (file.empty() || file.find("..") != std::string::npos ||
        file.find('/') != std::string::npos) {
      log("Text: fonts.txt entry ignored: " + line);
      continue;
    }
    files_[name] = file;
  }
  for (const auto& [n, f] : manual_) files_[n] = f;
}

// Candidates are tried in order: the table's entry, the name with .ttf, the name with .otf, and,
// if it holds a slash, the name as a path under the resource folder. The first file that exists
// wins.
std::string FontTable::resolve(const std::string& name) {
  const std::string dir = joinPath(folders().resourceDir(), "resource/fonts");
  loadTableFrom(dir);
  // An empty name and names starting with "native." share the table entry "System".
  const bool systemName = name.empty() || name.rfind("native.", 0) == 0;
  std::vector<std::string> tries;
  const auto entry = files_.find(systemName ? std::string("System") : name);
  if (entry != files_.end()) tries.push_back(joinPath(dir, entry->second));
  if (!name.empty()) {
    tries.push_back(joinPath(dir, name + ".ttf"));
    tries.push_back(joinPath(dir, name + ".otf"));
    if (name.find('/') != std::string::npos)
      tries.push_back(joinPath(folders().resourceDir(), name));
  }
  for (const auto& t : tries)
    if (fileExists(t)) return t;
  const bool bold =
      name.find("Bold") != std::string::npos || name.find("bold") != std::string::npos;
  // Returned without checking that it exists; if it is missing, openFace logs that and the text
  // gets no raster.
  const std::string fallback =
      std::string(kDejaVuDir) + (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
  // The platform's default font names are not worth a warning, unless the table names a file
  // for them that is missing. The line names the file looked for first.
  if ((!systemName || entry != files_.end()) && warned_.insert(name).second)
    log("Text: font \"" + name + "\" not found: no file " + tries.front() + "; using DejaVu Sans");
  return fallback;
}

FontTable& fonts() {
  static FontTable t;
  return t;
}

// ---- Text ----

std::shared_ptr<Text> Text::create(const std::string& text, const std::string& font, float size,
                                   float width, TextAlign align, float height) {
  // Fields are written directly, with the same lower limits the setters use.
  std::shared_ptr<Text> t(new Text());
  t->text_ = text;
  t->font_ = font;
  t->size_ = std::max(1.f, size);
  t->wrapWidth_ = std::max(0.f, width);
  t->fixedHeight_ = std::max(0.f, height);
  t->align_ = align;
  return t;
}

// Does no layout itself, so several setters in a row cost one layout at the next use.
void Text::invalidate() {
  stale_ = true;
  markDirty();
}

void Text::setText(const std::string& t) {
  if (t == text_) return;
  text_ = t;
  invalidate();
}
void Text::setFont(const std::string& f) {
  if (f == font_) return;
  font_ = f;
  invalidate();
}
void Text::setFontSize(float s) {
  // Limited before comparing, so setting 0 on a text that already has size 1 changes nothing.
  s = std::max(1.f, s);
  if (s == size_) return;
  size_ = s;
  invalidate();
}
void Text::setWrapWidth(float w) {
  w = std::max(0.f, w);
  if (w == wrapWidth_) return;
  wrapWidth_ = w;
  invalidate();
}
void Text::setAlign(TextAlign a) {
  if (a == align_) return;
  align_ = a;
  invalidate();
}
void Text::setColor(Color c) {
  // Glyphs are rasterised white and coloured while drawing, so a new colour costs nothing.
  if (c.r == color_.r && c.g == color_.g && c.b == color_.b && c.a == color_.a) return;
  color_ = c;
  markDirty();
}

float Text::width() const {
  layout();
  return w_;
}
float Text::height() const {
  layout();
  return h_;
}
const std::vector<std::string>& Text::lines() const {
  layout();
  return lines_;
}

const std::vector<std::vector<Text::LineRun>>& Text::lineRuns() const {
  layout();
  return runs_;
}

float Text::lineAdvance(size_t line, size_t bytes) const {
  layout();
  if (!face_ || line >= lines_.size()) return 0;
  // Measures the start of the line as one string rather than adding up characters, so spacing
  // between letters counts as it does in the render. An offset past the end measures the whole
  // line.
  return textWidth(face_->ttf, lines_[line].substr(0, bytes)) / scale_;
}

float Text::lineX(size_t line) const {
  layout();
  return line < lineX_.size() ? lineX_[line] / scale_ : 0;
}

float Text::lineHeight() const {
  layout();
  return skip_ / scale_;
}

float Text::rasterScale() const {
  layout();
  return scale_;
}

void Text::layout() const {
  if (!stale_) return;
  // Cleared first, so a layout that fails is not repeated on every draw but waits for the next
  // change.
  stale_ = false;
  raster_.reset();
  lines_.clear();
  runs_.clear();
  lineX_.clear();
  face_ = nullptr;
  // Counts failed layouts as well, so that anything cached by this number is renewed when the
  // lines vanish.
  ++layoutCount_;
  // The size reported if no font can be used; a successful layout replaces it below.
  w_ = wrapWidth_;
  h_ = fixedHeight_;
  if (!ttfReady()) return;
  // Rasterise at device resolution so text stays sharp on dense screens.
  const float scale = std::max(1.f, textures().pixelScale());
  const FontFace* face =
      openFace(fonts().resolve(font_), std::max(1, static_cast<int>(std::lround(size_ * scale))));
  if (!face) return;
  TTF_Font* f = face->ttf;
  // Rounded down so that wrapped lines stay within the requested width; 0 means no wrapping.
  const int maxW = wrapWidth_ > 0 ? static_cast<int>(std::floor(wrapWidth_ * scale)) : 0;
  for (auto& line : wrap(f, text_, maxW)) {
    lines_.push_back(std::move(line.text));
    runs_.push_back(std::move(line.runs));
  }
  const int skip = TTF_FontLineSkip(f);
  int widest = 0;
  for (const auto& l : lines_) widest = std::max(widest, textWidth(f, l));
  // Wrapped text takes the full wrap width even if its lines are shorter, which gives the
  // alignment room to work in.
  const int pw = maxW > 0 ? maxW : widest;
  face_ = face;
  scale_ = scale;
  skip_ = skip;
  for (const auto& l : lines_) {
    const int lw = textWidth(f, l);
    // With a raster 200 wide and a line of 120, centred text starts at 40 and right-aligned text
    // at 80.
    lineX_.push_back(align_ == TextAlign::Center  ? (pw - lw) / 2
                     : align_ == TextAlign::Right ? pw - lw
                                                  : 0);
  }
  // A fixed height wins over the line count; lines that fall below it are clipped when copied.
  const int ph = fixedHeight_ > 0 ? static_cast<int>(std::lround(fixedHeight_ * scale))
                                  : skip * static_cast<int>(lines_.size());
  w_ = pw / scale;
  h_ = ph / scale;
  // An empty text without a width has no pixels but still reports the height of one line.
  if (pw <= 0 || ph <= 0) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_FillRect(s, nullptr, 0);
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].empty()) continue;
    SDL_Surface* ls = TTF_RenderUTF8_Blended(f, lines_[i].c_str(), SDL_Color{255, 255, 255, 255});
    if (!ls) continue;
    SDL_Rect dst{lineX_[i], static_cast<int>(i) * skip, ls->w, ls->h};
    // Copies the glyphs' alpha as it is; blending onto the transparent surface would alter the
    // soft edges.
    SDL_SetSurfaceBlendMode(ls, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(ls, nullptr, s, &dst);
    SDL_FreeSurface(ls);
  }
  // The pitch is in bytes and a pixel takes 4, hence the division. The surface is freed straight
  // after, so the texture must not keep a pointer to its pixels.
  raster_ = Texture::fromArgb(pw, ph, static_cast<const uint32_t*>(s->pixels), s->pitch / 4, scale);
  SDL_FreeSurface(s);
  ++rasterCount_;
}

void Text::draw(Renderer& r, float parentAlpha) const {
  layout();
  // Without a usable font or any pixels there is no raster, and the object draws nothing.
  if (!raster_) return;
  // Glyphs are white in the raster; the colour is applied while drawing.
  const Color& t = tint();
  const Color c{color_.r * t.r, color_.g * t.g, color_.b * t.b, color_.a * t.a};
  r.drawTexture(*this, *raster_, localBounds(), parentAlpha * alpha(), c);
}

}  // namespace engine
