// The jigsaw layout reader; see layoutfile.h.
#include "app/core/board/layoutfile.h"

#include <cmath>
#include <optional>

#include "app/util/boundednumber.h"
#include "engine/core/log.h"

namespace fabula {
namespace {

double number(const XmlNode* node, const char* key, engine::NumberRange range,
              double fallback = 0) {
  return node ? boundedAttr(*node, key, range).value_or(fallback) : fallback;
}

// Rows and columns stay small enough that their product and the mask folder's name are sound.
constexpr engine::NumberRange kGridSide{1, 100};
constexpr engine::NumberRange kTrayScale{0.001, 100};

// The item's numbers as written; the range check is ours, so that a damaged item gives one
// line about the item rather than one per number.
LayoutPiece readPiece(const XmlNode& item) {
  LayoutPiece p;
  const auto raw = [&](const char* key) { return item.attrNumber(key).value_or(0); };
  p.left = raw("@left");
  p.top = raw("@top");
  p.width = raw("@width");
  p.height = raw("@height");
  const auto& at = ranges::kPosition;
  const auto& size = ranges::kSize;
  p.usable = at.contains(p.left) && at.contains(p.top) && size.contains(p.width) &&
             size.contains(p.height) && p.width > 0 && p.height > 0;
  return p;
}

}  // namespace

std::string layoutFileName(int columns, int rows) {
  return "layout" + std::to_string(columns) + "x" + std::to_string(rows) + ".xml";
}

void logUnusablePiece(const LayoutPiece& piece) {
  engine::log("[Puzzle Creator] - Warning: layout item " + std::to_string(piece.item) +
              " has an unusable rectangle; its piece stays empty");
}

LayoutFile readLayout(const XmlNode& layout, const std::string& name) {
  LayoutFile f;
  f.name = name;
  // A document not read from a file leaves the lines' default name.
  std::optional<ReadingFile> reading;
  if (!name.empty()) reading.emplace(std::string(kLayoutsPath) + name);

  const XmlNode* box = layout.first("piecesbox");
  // The tray's box is drawn a unit inside its left edge.
  const double boxTop = number(box, "@top", ranges::kPosition);
  const double boxLeft = number(box, "@left", ranges::kPosition) + 1;
  const double boxWidth = number(box, "@width", ranges::kSize) - 1;
  const double boxHeight = number(box, "@height", ranges::kSize);
  f.tray = {static_cast<float>(boxLeft), static_cast<float>(boxTop),
            static_cast<float>(boxLeft + boxWidth), static_cast<float>(boxTop + boxHeight)};

  const XmlGroup puzzles = layout.child("puzzle");
  f.puzzleElements = static_cast<int>(puzzles.size());
  if (puzzles.empty()) return f;
  const XmlNode& puzzle = *puzzles[0];

  if (!puzzle.child("outlines").empty()) f.outline = puzzle.child("outlines")[0];
  const XmlNode* outline = f.outline.get();
  f.outlineLeft = number(outline, "@left", ranges::kPosition);
  f.outlineTop = number(outline, "@top", ranges::kPosition);
  f.outlineWidth = number(outline, "@width", ranges::kSize, kPictureWidth);
  f.outlineHeight = number(outline, "@height", ranges::kSize, kPictureHeight);

  f.trayScale = number(&puzzle, "@initscale", kTrayScale, 0.25);
  f.slotPitch = number(&puzzle, "@piecewidth", ranges::kSize, 120);
  f.left = number(&puzzle, "@left", ranges::kPosition);
  f.top = number(&puzzle, "@top", ranges::kPosition);
  f.width = number(&puzzle, "@width", ranges::kSize, kPictureWidth);
  f.height = number(&puzzle, "@height", ranges::kSize, kPictureHeight);
  f.rows = static_cast<int>(number(&puzzle, "@rows", kGridSide, 1));
  f.columns = static_cast<int>(number(&puzzle, "@columns", kGridSide, 1));

  const XmlNode* list = puzzle.first("pieces");
  const XmlGroup items = list ? list->child("item") : XmlGroup();
  const int n = static_cast<int>(items.size());
  const std::string masks =
      "resource/puzzle/masks/" + std::to_string(f.columns) + "x" + std::to_string(f.rows) + "/mask";
  f.pieces.reserve(static_cast<size_t>(n));
  for (int id = 1; id <= n; ++id) {
    LayoutPiece p = readPiece(*items[static_cast<size_t>(n - id)]);
    p.id = id;
    p.item = n - id + 1;
    if (!p.usable) logUnusablePiece(p);
    // A coordinate out of range counts from the area's corner, as a missing one does.
    const auto& at = ranges::kPosition;
    p.homeX = (at.contains(p.left) ? p.left : 0) + (f.left - f.width / 2);
    p.homeY = (at.contains(p.top) ? p.top : 0) + (f.top - f.height / 2);
    p.maskFile = masks + std::to_string(id) + ".png";
    f.pieces.push_back(std::move(p));
  }
  return f;
}

LayoutFilePtr readLayoutFile(const std::string& name) {
  auto doc = XMLParser::newParser().readFile(std::string(kLayoutsPath) + name);
  const XmlNode* layout = doc ? doc.document->first("layout") : nullptr;
  if (!layout) return nullptr;
  auto f = std::make_shared<LayoutFile>(readLayout(*layout, name));
  f->document = doc.document;
  return f;
}

}  // namespace fabula
