// Builds a level's rectangles, masks, tray metrics and layout document from its cut,
// and paints its outline. The document is written in the shape the app's XML reader
// expects: double-quoted attributes without spaces around "=", one element per line.
#include "layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace layoutgen {

std::string Layout::sizeName() const {
  return std::to_string(columns) + "x" + std::to_string(rows);
}
std::string Layout::layoutFileName() const { return "layout" + sizeName() + ".xml"; }
std::string Layout::outlineFileName(bool doubleSize) const {
  return "outline" + sizeName() + (doubleSize ? "@2x.png" : ".png");
}

std::string formatNumber(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e9) return std::to_string(static_cast<long long>(v));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

Layout buildLayout(const Puzzle& puzzle, const BoardPlacement& board) {
  Layout out;
  out.columns = puzzle.columns();
  out.rows = puzzle.rows();
  const int n = puzzle.pieceCount();
  const PixelRect frame{0, 0, static_cast<int>(kFrameWidth), static_cast<int>(kFrameHeight)};

  std::vector<Coverage> byItem;
  for (int r = 0; r < out.rows; ++r)
    for (int c = 0; c < out.columns; ++c) {
      std::vector<Vec2> poly = puzzle.piecePolygon(c, r);
      // One pixel of slack beyond the grow so the anti-aliased rim is never cut off.
      PixelRect rect = boundingRect(poly, kMaskGrow + 1, frame);
      out.items.push_back(rect);
      byItem.push_back(rasterize(poly, rect, kMaskGrow));
    }
  for (int i = 1; i <= n; ++i) out.masks.push_back(std::move(byItem[n - i]));

  // Tray: every piece fits the tray's height with a margin, and the slot pitch leaves a
  // small gap beside the widest piece.
  int maxW = 0, maxH = 0;
  for (const PixelRect& r : out.items) {
    maxW = std::max(maxW, r.w);
    maxH = std::max(maxH, r.h);
  }
  double scale = std::min(1.0, (board.trayHeight - 24) / maxH);
  out.initScale = std::floor(scale * 1000) / 1000;
  out.pieceWidth = std::ceil(maxW * out.initScale) + 10;

  auto num = [](double v) { return formatNumber(v); };
  std::string x = "<?xml version=\"1.0\"?>\n<layout>\n";
  x += "\t<puzzle rows=\"" + num(out.rows) + "\" columns=\"" + num(out.columns) + "\" left=\"" +
       num(board.puzzleLeft) + "\" top=\"" + num(board.puzzleTop) + "\" width=\"" +
       num(kFrameWidth) + "\" height=\"" + num(kFrameHeight) + "\" initscale=\"" +
       num(out.initScale) + "\" piecewidth=\"" + num(out.pieceWidth) + "\">\n";
  x += "\t\t<outlines width=\"" + num(kFrameWidth) + "\" height=\"" + num(kFrameHeight) +
       "\" left=\"" + num(board.puzzleLeft) + "\" top=\"" + num(board.puzzleTop) + "\">" +
       out.outlineFileName() + "</outlines>\n";
  x += "\t\t<pieces>\n";
  for (const PixelRect& r : out.items)
    x += "\t\t\t<item left=\"" + num(r.x + r.w / 2.0) + "\" top=\"" + num(r.y + r.h / 2.0) +
         "\" width=\"" + num(r.w) + "\" height=\"" + num(r.h) + "\" />\n";
  x += "\t\t</pieces>\n\t</puzzle>\n";
  x += "\t<piecesbox top=\"" + num(board.trayTop) + "\" left=\"" + num(board.trayLeft) +
       "\" width=\"" + num(board.trayWidth) + "\" height=\"" + num(board.trayHeight) + "\" />\n";
  x += "</layout>\n";
  out.xml = std::move(x);
  return out;
}

std::vector<std::uint8_t> renderOutline(const Puzzle& puzzle, double scale) {
  const int w = static_cast<int>(std::lround(kFrameWidth * scale));
  const int h = static_cast<int>(std::lround(kFrameHeight * scale));
  StrokeCanvas canvas(w, h);
  for (const Edge* e : puzzle.allEdges()) {
    // The frame border is centred on the picture's edge, so half of it falls outside:
    // draw it twice as wide to show the same weight as the cut lines.
    double width = kOutlineWidth * scale * (e->border ? 2 : 1);
    strokePolyline(canvas, scaled(e->points, scale), width);
  }
  // A warm dark plum: reads as a printed line on the board without looking harsh.
  constexpr std::uint8_t kInk[3] = {74, 52, 84};
  constexpr double kInkAlpha = 235;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
  for (std::size_t i = 0; i < canvas.alpha.size(); ++i) {
    // Ink colour even where fully transparent, so filtering never fringes towards black.
    float a = canvas.alpha[i];
    rgba[i * 4 + 0] = kInk[0];
    rgba[i * 4 + 1] = kInk[1];
    rgba[i * 4 + 2] = kInk[2];
    rgba[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(a * kInkAlpha));
  }
  return rgba;
}

}  // namespace layoutgen
