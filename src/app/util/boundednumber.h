// The one way the app reads a number from a description, layout or tale file into a bounded
// value: each reader names the range it accepts, and a value outside it (or one too large to
// hold) gives one line naming the file, the attribute and the value, then the default.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "app/util/xmlparser.h"
#include "engine/core/bounded.h"

namespace fabula {

// Ranges shared by many readers, in design-canvas units, milliseconds or plain counts.
// Wide enough for any real content; narrow enough that every cast and product stays sound.
namespace ranges {
inline constexpr engine::NumberRange kPosition{-1e6, 1e6};
inline constexpr engine::NumberRange kSize{0, 1e5};
inline constexpr engine::NumberRange kScale{-1e4, 1e4};
inline constexpr engine::NumberRange kAngle{-1e6, 1e6};
inline constexpr engine::NumberRange kUnit{0, 1};
inline constexpr engine::NumberRange kAnchor{-100, 100};
inline constexpr engine::NumberRange kFontSize{0, 1000};
inline constexpr engine::NumberRange kMilliseconds{0, 86'400'000};  // one day
inline constexpr engine::NumberRange kFlag{-1e9, 1e9};  // read only to compare with 0 or 1
}  // namespace ranges

// Names the file whose numbers are read while it lives (innermost wins), so that the lines
// about bad values can say where they came from. One per thread.
class ReadingFile {
 public:
  explicit ReadingFile(std::string name);
  ~ReadingFile();
  ReadingFile(const ReadingFile&) = delete;
  ReadingFile& operator=(const ReadingFile&) = delete;
  // The innermost name, or "a description file" when none is set.
  static std::string current();

 private:
  std::string pName;
  ReadingFile* pOuter;
};

// The text as a number within the range. Missing or no number at all: nothing, silently,
// as before. Out of range, or a number too large to hold: one line, then nothing.
std::optional<double> boundedNumber(std::string_view text, engine::NumberRange range,
                                    std::string_view field);
// The attribute ("@name") of the element, read the same way.
std::optional<double> boundedAttr(const XmlNode& node, std::string_view key,
                                  engine::NumberRange range);
// The same within the range its name has in every description file (attributeRange).
std::optional<double> boundedAttr(const XmlNode& node, std::string_view key);

// The range of an attribute shared by the description files: positions, sizes, font sizes,
// angles, scales, anchors, alpha, times; any other name is a flag or a small setting.
engine::NumberRange attributeRange(std::string_view key);

}  // namespace fabula
