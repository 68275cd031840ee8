// Bounded numbers from the app's files; see boundednumber.h.
#include "app/util/boundednumber.h"

#include "engine/core/check.h"
#include "engine/core/log.h"

namespace fabula {
namespace {

// Head of this thread's chain of living ReadingFile objects, linked through pOuter. It owns
// nothing: each object puts itself in front and takes itself off again.
thread_local ReadingFile* tInnermost = nullptr;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Setting bit 0x20 folds capitals onto small letters, so 'F' (0x46) becomes 'f' (0x66) and one
// range test serves both.
bool isHexDigit(char c) { return isDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// Text written as a number that toNumber still refuses can only be one too large for a
// double (a long hexadecimal, a huge exponent): it deserves a line, not silence.
bool writtenAsNumber(std::string_view t) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!t.empty() && space(t.front())) t.remove_prefix(1);
  while (!t.empty() && space(t.back())) t.remove_suffix(1);
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  // A bare "0x" is too short for this branch; the decimal scan below then stops at the "x" and
  // refuses it.
  if (t.size() > 2 && t[0] == '0' && (t[1] | 0x20) == 'x') {
    for (char c : t.substr(2))
      if (!isHexDigit(c)) return false;
    return true;
  }
  std::size_t i = 0, digits = 0;
  while (i < t.size() && isDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.')
    for (++i; i < t.size() && isDigit(t[i]);) ++i, ++digits;
  // Digits on either side of the point are enough: "5." and ".5" pass, "." alone does not.
  if (digits == 0) return false;
  if (i < t.size() && (t[i] | 0x20) == 'e') {
    if (++i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t start = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    // An exponent mark needs digits after it, so "1e" and "1e+" are not numbers.
    if (i == start) return false;
  }
  // Anything left over refuses the text: "12px" stops at 2 of 4 characters.
  return i == t.size();
}

}  // namespace

ReadingFile::ReadingFile(std::string name) : pName(std::move(name)), pOuter(tInnermost) {
  tInnermost = this;
}
ReadingFile::~ReadingFile() {
  // Ending out of order would put back the wrong name, or leave tInnermost pointing at an object
  // already gone.
  FABULA_ASSERT(tInnermost == this, "reading files end in the reverse order they began");
  tInnermost = pOuter;
}

std::string ReadingFile::current() { return tInnermost ? tInnermost->pName : "a description file"; }

std::optional<double> boundedNumber(std::string_view text, engine::NumberRange range,
                                    std::string_view field) {
  // The test is for a parsed number, not a non-zero one, so "0" goes on to the range check as
  // well.
  if (auto n = toNumber(text))
    return engine::bounded(*n, range, ReadingFile::current(), field, text);
  // "1e999" arrives here: toNumber gives nothing because no double holds it, yet it is written as
  // a number, so it is logged. "abc" fails both tests and stays silent.
  if (writtenAsNumber(text)) {
    // The text is cut before it is made printable, so a number thousands of digits long still
    // gives a short line.
    constexpr std::size_t kShown = 40;
    const std::string shown = text.size() > kShown
                                  ? engine::printable(text.substr(0, kShown)) + "..."
                                  : engine::printable(text);
    engine::logOutOfRange(ReadingFile::current(), field, shown, range, "the default is used");
  }
  return std::nullopt;
}

std::optional<double> boundedAttr(const XmlNode& node, std::string_view key,
                                  engine::NumberRange range) {
  auto text = node.attr(key);
  if (!text) return std::nullopt;
  return boundedNumber(*text, range, key);
}

std::optional<double> boundedAttr(const XmlNode& node, std::string_view key) {
  // The key serves twice, to find the attribute and to choose its range.
  return boundedAttr(node, key, attributeRange(key));
}

engine::NumberRange attributeRange(std::string_view key) {
  // Callers pass "@width" or "width"; both must find the same entry.
  if (!key.empty() && key.front() == '@') key.remove_prefix(1);
  struct Entry {
    std::string_view name;
    engine::NumberRange range;
  };
  // Names are compared exactly, in lower case. A new numeric attribute needs an entry here, or it
  // gets the wide kFlag range below.
  static constexpr Entry kTable[] = {
      {"left", ranges::kPosition},
      {"top", ranges::kPosition},
      {"x", ranges::kPosition},
      {"y", ranges::kPosition},
      {"yoffset", ranges::kPosition},
      {"deep", ranges::kPosition},
      {"width", ranges::kSize},
      {"height", ranges::kSize},
      {"padding", ranges::kSize},
      {"shadowdistance", ranges::kSize},
      {"fontsize", ranges::kFontSize},
      {"rotation", ranges::kAngle},
      {"shadowangle", ranges::kAngle},
      {"xscale", ranges::kScale},
      {"yscale", ranges::kScale},
      {"anchorx", ranges::kAnchor},
      {"anchory", ranges::kAnchor},
      {"alpha", ranges::kUnit},
      {"time", ranges::kMilliseconds},
      {"delay", ranges::kMilliseconds},
      {"effectdelay", ranges::kMilliseconds},
  };
  for (const Entry& e : kTable)
    if (e.name == key) return e.range;
  return ranges::kFlag;
}

}  // namespace fabula
