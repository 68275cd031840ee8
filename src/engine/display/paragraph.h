// A wrapped paragraph whose sentences can be told apart: each may get its own text colour and
// a band of colour behind it, and the sentence under a point can be found. The lines are the
// text object's own (same font, measuring and wrapping); only the drawing is done in parts.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/text.h"

namespace engine {

class Paragraph : public Text {
 public:
  static std::shared_ptr<Paragraph> create(const std::string& text, const std::string& font,
                                           float size, float width = 0,
                                           TextAlign align = TextAlign::Left);

  // A sentence as a range [from, to) of bytes of the text.
  using Range = std::pair<size_t, size_t>;
  struct SentenceStyle {
    std::optional<Color> color;       // the glyphs; the paragraph's colour when absent
    std::optional<Color> background;  // a band behind the sentence's part of each line
  };

  // Ranges in order that do not overlap and lie in the text, else none are kept (one line).
  // They hold for this text: a new text drops them. Styles start plain.
  void setSentences(std::vector<Range> ranges);
  size_t sentenceCount() const;
  void setSentenceStyle(size_t sentence, SentenceStyle style);
  // Every sentence plain again.
  void clearSentenceStyles();
  SentenceStyle sentenceStyle(size_t sentence) const;

  // The sentence at a point in local coordinates: on one of its lines, from halfway to the
  // sentence before to halfway to the next one. Nothing off the lines.
  std::optional<size_t> sentenceAt(float localX, float localY) const;
  // The part of each line the sentence's characters cover, local coordinates.
  std::vector<Rect> sentenceBoxes(size_t sentence) const;

  void draw(Renderer& r, float parentAlpha) const override;

 private:
  Paragraph() = default;
  // One sentence's stretch of one line, in raster pixels of that line.
  struct Piece {
    size_t sentence = 0;
    float x0 = 0, x1 = 0;       // what its characters cover
    float left = 0, right = 0;  // what it owns: out to halfway to its neighbours
  };
  bool sentencesValid() const;
  // Pieces of every line, measured again after the text is laid out anew.
  const std::vector<std::vector<Piece>>& pieces() const;
  Rect localLineBox(size_t line, float x0, float x1) const;
  Rect pixelLineBox(size_t line, float x0, float x1) const;
  bool styled() const;

  std::vector<Range> ranges_;
  std::string rangesText_;  // the text the ranges belong to
  std::vector<SentenceStyle> styles_;
  mutable std::vector<std::vector<Piece>> pieces_;
  mutable int piecesLayout_ = -1;
};

using ParagraphPtr = std::shared_ptr<Paragraph>;

}  // namespace engine
