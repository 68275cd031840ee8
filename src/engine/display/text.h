// Text objects (SDL_ttf): UTF-8 text in a named font, wrapped at word boundaries to a width,
// each line aligned left, centre or right, the height growing to fit. The pixels are
// rasterised at device resolution and only again when text, font, size or width change.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/display/object.h"
#include "engine/render/texture.h"

namespace engine {

// An open font at one pixel size (text.cpp).
struct FontFace;

enum class TextAlign { Left, Center, Right };
// "left", "center"/"centre", "right"; anything else: Left.
TextAlign textAlignFromName(const std::string& name);

// Font names used by description files → font files under the resource folder's
// resource/fonts/. The content ships the table there as fonts.txt ("Name=file.ttf" lines;
// "System" names the default font). A missing font falls back to DejaVu Sans, with one
// console line per name.
class FontTable {
 public:
  FontTable();
  void map(const std::string& name, const std::string& file);
  // Full path of the font file to use for this name (the fallback when needed).
  std::string resolve(const std::string& name);

 private:
  void loadTableFrom(const std::string& dir);
  std::map<std::string, std::string> files_;
  std::map<std::string, std::string> manual_;
  std::set<std::string> warned_;
  std::string loadedDir_;
};

FontTable& fonts();

class Text : public DisplayObject {
 public:
  // width 0: one line per "\n", as wide as the widest. height 0: as high as the lines need;
  // a fixed height crops what does not fit.
  static std::shared_ptr<Text> create(const std::string& text, const std::string& font, float size,
                                      float width = 0, TextAlign align = TextAlign::Left,
                                      float height = 0);

  const std::string& text() const { return text_; }
  void setText(const std::string& t);
  const std::string& font() const { return font_; }
  void setFont(const std::string& f);
  float fontSize() const { return size_; }
  void setFontSize(float s);
  float wrapWidth() const { return wrapWidth_; }
  void setWrapWidth(float w);
  TextAlign align() const { return align_; }
  void setAlign(TextAlign a);
  const Color& color() const { return color_; }
  void setColor(Color c);

  float width() const override;
  float height() const override;
  // The lines as wrapped (for layout code and tests).
  const std::vector<std::string>& lines() const;
  // Where a wrapped line's characters come from: `length` bytes at `textAt` in the text stand
  // at `lineAt` in the line (the line joins the words of its runs with single spaces).
  struct LineRun {
    size_t textAt = 0, lineAt = 0, length = 0;
  };
  const std::vector<std::vector<LineRun>>& lineRuns() const;
  // Measured as the lines are drawn, in content units: the width of a line's first `bytes`
  // bytes, where the line begins across, and the distance from one line's top to the next.
  float lineAdvance(size_t line, size_t bytes) const;
  float lineX(size_t line) const;
  float lineHeight() const;
  // Raster pixels per content unit.
  float rasterScale() const;
  // Counts the layouts made; a change tells that the lines may have moved.
  int layoutCount() const {
    layout();
    return layoutCount_;
  }
  // The rasterised lines (white glyphs), made now if needed; nothing for empty text.
  const TexturePtr& raster() const {
    layout();
    return raster_;
  }
  // How many times the pixels were made; tests use it to check that nothing is redone.
  int rasterCount() const { return rasterCount_; }

  void draw(Renderer& r, float parentAlpha) const override;

 protected:
  Text() = default;
  void layout() const;

 private:
  void invalidate();

  std::string text_, font_;
  float size_ = 16, wrapWidth_ = 0, fixedHeight_ = 0;
  TextAlign align_ = TextAlign::Left;
  Color color_{0, 0, 0, 1};

  mutable bool stale_ = true;
  mutable std::vector<std::string> lines_;
  mutable std::vector<std::vector<LineRun>> runs_;
  mutable std::vector<int> lineX_;  // raster pixels
  mutable const FontFace* face_ = nullptr;
  mutable float scale_ = 1;
  mutable int skip_ = 0;
  mutable int layoutCount_ = 0;
  mutable float w_ = 0, h_ = 0;
  mutable TexturePtr raster_;
  mutable int rasterCount_ = 0;
};

using TextPtr = std::shared_ptr<Text>;

}  // namespace engine
