// Paragraphs with sentences; see paragraph.h. The raster is the text object's one; a styled
// paragraph draws it in horizontal bands, and only the lines that hold a coloured sentence
// in parts, so it costs about what drawing the whole raster once does.
#include "engine/display/paragraph.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

// Colours single sentences by cutting up the text object's finished raster instead of laying out
// text again. setSentences stores byte ranges, and pieces() maps them through the line runs to
// horizontal stretches of raster pixels, kept until the layout count changes. Drawing, hit tests
// and sentence boxes all read those pieces. The ranges count only while the text equals the copy
// taken with them; otherwise drawing falls back to the plain text path. styles_ runs parallel to
// ranges_, so a piece's sentence number indexes both.
Color times(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

bool sameColor(const Color& a, const Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

bool sameColor(const std::optional<Color>& a, const std::optional<Color>& b) {
  return a.has_value() == b.has_value() && (!a || sameColor(*a, *b));
}

}  // namespace

std::shared_ptr<Paragraph> Paragraph::create(const std::string& text, const std::string& font,
                                             float size, float width, TextAlign align) {
  std::shared_ptr<Paragraph> p(new Paragraph());
  p->setText(text);
  p->setFont(font);
  p->setFontSize(size);
  p->setWrapWidth(width);
  p->setAlign(align);
  return p;
}

// Ranges that touch are fine and overlapping or empty ones are not: [0,5) then [5,9) passes, [0,5)
// then [4,9) fails, and one bad range drops the whole list.
void Paragraph::setSentences(std::vector<Range> ranges) {
  bool ok = true;
  for (size_t i = 0; i < ranges.size() && ok; ++i) {
    const auto [from, to] = ranges[i];
    ok = from < to && to <= text().size() && (i == 0 || from >= ranges[i - 1].second);
  }
  if (!ok) {
    log("Paragraph: sentence ranges out of order or outside the text; none are kept");
    ranges.clear();
  }
  ranges_ = std::move(ranges);
  rangesText_ = text();
  // One plain style per range keeps the two vectors the same length; draw indexes styles_ by range
  // number without a check.
  styles_.assign(ranges_.size(), {});
  // New ranges do not cause a new layout, so the cached pieces have to be marked stale by hand.
  piecesLayout_ = -1;
  markDirty();
}

size_t Paragraph::sentenceCount() const { return sentencesValid() ? ranges_.size() : 0; }

void Paragraph::setSentenceStyle(size_t sentence, SentenceStyle style) {
  if (sentence >= styles_.size()) return;
  SentenceStyle& old = styles_[sentence];
  // An equal style returns before markDirty, so setting the same highlight every frame causes no
  // redraw.
  if (sameColor(old.color, style.color) && sameColor(old.background, style.background)) return;
  styles_[sentence] = style;
  markDirty();
}

void Paragraph::clearSentenceStyles() {
  // Going through the setter means sentences that are already plain do not mark the screen.
  for (size_t i = 0; i < styles_.size(); ++i) setSentenceStyle(i, {});
}

Paragraph::SentenceStyle Paragraph::sentenceStyle(size_t sentence) const {
  return sentence < styles_.size() ? styles_[sentence] : SentenceStyle{};
}

// Compares the whole text rather than its length, because byte offsets into a different text of
// equal length would still point at the wrong words.
bool Paragraph::sentencesValid() const { return !ranges_.empty() && rangesText_ == text(); }

const std::vector<std::vector<Paragraph::Piece>>& Paragraph::pieces() const {
  const int now = layoutCount();
  if (now == piecesLayout_) return pieces_;
  // Stored before the validity check, so invalid ranges also leave a cached result: one empty list
  // per line.
  piecesLayout_ = now;
  pieces_.assign(lines().size(), {});
  if (!sentencesValid()) return pieces_;
  const float scale = rasterScale();
  const float width = raster() ? static_cast<float>(raster()->pixelWidth()) : 0;
  const auto& runs = lineRuns();
  for (size_t line = 0; line < runs.size(); ++line) {
    auto& out = pieces_[line];
    for (size_t k = 0; k < ranges_.size(); ++k) {
      const auto [from, to] = ranges_[k];
      // These start values mean "nothing found": if no run of the line meets the sentence, lo
      // stays above hi and the line gets no piece.
      size_t lo = SIZE_MAX, hi = 0;
      for (const LineRun& run : runs[line]) {
        // Overlap of two half-open ranges, then shifted from text offsets to line offsets. A run
        // with textAt 10, lineAt 0 and length 5 against sentence [12,20) gives a = 12 and b = 15,
        // so lo = 2 and hi = 5.
        const size_t a = std::max(from, run.textAt), b = std::min(to, run.textAt + run.length);
        if (a >= b) continue;
        lo = std::min(lo, run.lineAt + (a - run.textAt));
        hi = std::max(hi, run.lineAt + (b - run.textAt));
      }
      if (lo >= hi) continue;
      const float x = lineX(line);
      out.push_back({k, std::round((x + lineAdvance(line, lo)) * scale),
                     std::round((x + lineAdvance(line, hi)) * scale), 0, 0});
    }
    // Each piece owns the space out to halfway to its neighbours, so parts meet exactly.
    for (size_t i = 0; i < out.size(); ++i) {
      // With one piece ending at 40 and the next starting at 46, both get the border 43. The first
      // piece reaches back to 0 and the last one out to the raster's width.
      out[i].left = i == 0 ? 0 : std::round((out[i - 1].x1 + out[i].x0) / 2);
      out[i].right = i + 1 == out.size() ? width : std::round((out[i].x1 + out[i + 1].x0) / 2);
    }
  }
  return pieces_;
}

Rect Paragraph::pixelLineBox(size_t line, float x0, float x1) const {
  const float skip = lineHeight() * rasterScale();
  return {x0, line * skip, x1, (line + 1) * skip};
}

// Divides raster pixels by the scale and adds the corner of localBounds, since local 0,0 is the
// anchor point and not the top left of the text.
Rect Paragraph::localLineBox(size_t line, float x0, float x1) const {
  const Rect px = pixelLineBox(line, x0, x1);
  const Rect b = localBounds();
  const float s = rasterScale();
  return {b.xMin + px.xMin / s, b.yMin + px.yMin / s, b.xMin + px.xMax / s, b.yMin + px.yMax / s};
}

std::optional<size_t> Paragraph::sentenceAt(float localX, float localY) const {
  const auto& all = pieces();
  const Rect b = localBounds();
  const float s = rasterScale(), skip = lineHeight() * s;
  const float px = (localX - b.xMin) * s, py = (localY - b.yMin) * s;
  // Written as negated comparisons so that NaN is turned away too. It has to come before the cast
  // below, which is undefined for negative values.
  if (!(skip > 0) || !(py >= 0) || !(px >= 0)) return std::nullopt;
  const size_t line = static_cast<size_t>(py / skip);
  if (line >= all.size()) return std::nullopt;
  for (const Piece& p : all[line])
    if (px >= p.left && px < p.right) return p.sentence;
  return std::nullopt;
}

// Uses x0 and x1, not left and right, so the space shared with neighbours is left out. A sentence
// running over three lines gives three boxes, an unknown number none.
std::vector<Rect> Paragraph::sentenceBoxes(size_t sentence) const {
  std::vector<Rect> out;
  const auto& all = pieces();
  for (size_t line = 0; line < all.size(); ++line)
    for (const Piece& p : all[line])
      if (p.sentence == sentence) out.push_back(localLineBox(line, p.x0, p.x1));
  return out;
}

bool Paragraph::styled() const {
  for (const auto& s : styles_)
    if (s.color || s.background) return true;
  return false;
}

void Paragraph::draw(Renderer& r, float parentAlpha) const {
  const TexturePtr& tex = raster();
  if (!tex || !styled() || !sentencesValid()) {
    Text::draw(r, parentAlpha);
    return;
  }
  const auto& all = pieces();
  const Color base = times(color(), tint());
  const float a = parentAlpha * alpha();
  const float s = rasterScale(), width = static_cast<float>(tex->pixelWidth());
  // Draws lines first up to but not including last, between two raster x positions, from the
  // matching region of the texture. Empty parts are skipped here, so callers need not test for
  // them, and the bottom is held to the raster's last row.
  auto part = [&](size_t first, size_t last, float x0, float x1, const Color& c) {
    if (x1 <= x0 || last <= first) return;
    const float skip = lineHeight() * s;
    const Rect px{x0, first * skip, x1, std::min<float>(last * skip, tex->pixelHeight())};
    const Rect b = localBounds();
    r.drawTextureRegion(
        *this, *tex, px,
        {b.xMin + px.xMin / s, b.yMin + px.yMin / s, b.xMin + px.xMax / s, b.yMin + px.yMax / s}, a,
        c);
  };

  // Bands behind their sentences, a little wider than the words; a device pixel taller too,
  // so the bands of two lines meet without a seam.
  const float pad = lineHeight() * s * 0.12f;
  for (size_t line = 0; line < all.size(); ++line)
    for (const Piece& p : all[line])
      if (const auto& bg = styles_[p.sentence].background) {
        // The padding is 12% of the line height, 6 pixels for a 50 pixel line, and is cut off at
        // the raster's sides.
        Rect box = localLineBox(line, std::max(0.f, p.x0 - pad), std::min(width, p.x1 + pad));
        box.yMin -= 0.5f / s;
        box.yMax += 0.5f / s;
        r.fillBox(*this, box, times(*bg, tint()), a);
      }

  // Lines without a coloured sentence go in bands of whole lines; the others in parts.
  size_t band = 0;
  for (size_t line = 0; line <= all.size(); ++line) {
    const bool end = line == all.size();
    const bool coloured =
        !end && std::any_of(all[line].begin(), all[line].end(),
                            [&](const Piece& p) { return styles_[p.sentence].color.has_value(); });
    if (!end && !coloured) continue;
    part(band, line, 0, width, base);
    band = line + 1;
    if (end) break;
    // The pieces of a line meet end to end from its left edge to its right one.
    Color run = base;
    float runFrom = 0;
    for (const Piece& p : all[line]) {
      const Color c = styles_[p.sentence].color ? times(*styles_[p.sentence].color, tint()) : base;
      // Neighbours of the same colour are joined into one part, which saves draws.
      if (sameColor(c, run)) continue;
      // For the first piece left equals runFrom, both 0, so this part is empty and nothing is
      // drawn before the run's colour changes.
      part(line, line + 1, runFrom, p.left, run);
      run = c;
      runFrom = p.left;
    }
    part(line, line + 1, runFrom, width, run);
  }
}

}  // namespace engine
