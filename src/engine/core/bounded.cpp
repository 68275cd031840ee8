// Range checks for numbers read from outside; see bounded.h.
#include "engine/core/bounded.h"

#include <cmath>
#include <cstdio>

#include "engine/core/check.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// With %g a number keeps six significant digits, so 1234567 appears as 1.23457e+06 and always fits
// the buffer.
std::string shortNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// A value of hundreds of digits would make an unreadable line.
std::string shownValue(std::string_view text, double value) {
  if (text.empty()) return shortNumber(value);
  constexpr std::size_t kShown = 40;
  // The limit counts bytes of the raw text, before printable; exactly 40 are still shown whole.
  return text.size() > kShown ? printable(text.substr(0, kShown)) + "..." : printable(text);
}

}  // namespace

void logOutOfRange(std::string_view file, std::string_view field, std::string_view text,
                   NumberRange range, std::string_view outcome) {
  // The text is joined as given because shownValue has already prepared it; only file and field
  // pass through printable here.
  log("[" + printable(file) + "] - Warning: " + printable(field) + " = " + std::string(text) +
      " is outside " + shortNumber(range.min) + " to " + shortNumber(range.max) + "; " +
      std::string(outcome));
}

std::optional<double> bounded(double value, NumberRange range, std::string_view file,
                              std::string_view field, std::string_view text) {
  // Where asserts don't stop the program, a reversed range contains nothing, so every value is
  // refused.
  FABULA_ASSERT(range.min <= range.max, "a range runs from its min up to its max");
  // contains already refuses NaN; isfinite matters for a range with an infinite end, which would
  // let infinity through.
  if (std::isfinite(value) && range.contains(value)) return value;
  logOutOfRange(file, field, shownValue(text, value), range, "the default is used");
  return std::nullopt;
}

double clamped(double value, NumberRange range, std::string_view file, std::string_view field,
               std::string_view text) {
  if (range.contains(value)) return value;
  // NaN is tested first: it fails every comparison and would otherwise end up as the maximum. For
  // 0 to 10, -3 gives 0 and 12 gives 10.
  const double to = std::isnan(value) ? range.min : value < range.min ? range.min : range.max;
  logOutOfRange(file, field, shownValue(text, value), range, "using " + shortNumber(to));
  return to;
}

}  // namespace engine
