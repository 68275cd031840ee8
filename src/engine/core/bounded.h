// Numbers read from files and scripts, checked against the range their reader accepts
// before they are used, so a damaged file never turns into a wild cast or a huge buffer.
// A refused value gives one console line naming the file, the field and the value.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The closed interval a reader accepts.
struct NumberRange {
  double min;
  double max;
  bool contains(double v) const { return v >= min && v <= max; }  // false for NaN
};

// The value when it is finite and within the range; otherwise one line and nothing, so the
// reader goes on with the default it uses for a missing value. `text` is the value as
// written (shown in the line); empty shows the number itself.
std::optional<double> bounded(double value, NumberRange range, std::string_view file,
                              std::string_view field, std::string_view text = {});

// For readers that must act on the value (a script's wait): the value pulled into the range,
// with one line when that changed it. NaN gives the range's minimum.
double clamped(double value, NumberRange range, std::string_view file, std::string_view field,
               std::string_view text = {});

// The line both of them print, for readers that find the value unusable in their own way
// (a number too large to be held at all).
void logOutOfRange(std::string_view file, std::string_view field, std::string_view text,
                   NumberRange range, std::string_view outcome);

}  // namespace engine
