// Transition specs and their curve names.
#include "app/core/booksystem/sceneitem.h"

#include <array>
#include <string_view>

namespace fabula {

engine::TweenProps TransitionSpec::props() const {
  engine::TweenProps p;
  p.x = x;
  p.y = y;
  p.xScale = xScale;
  p.yScale = yScale;
  p.rotation = rotation;
  p.alpha = alpha;
  return p;
}

engine::TweenOptions TransitionSpec::options() const {
  engine::TweenOptions o;
  if (time) o.time = *time;
  if (delay) o.delay = *delay;
  if (ease) o.ease = *ease;
  return o;
}

std::optional<engine::Ease> transitionEase(const std::string& name) {
  // The engine knows a few more curves; description files may use only these.
  static constexpr std::array<std::string_view, 16> kNames = {
      "easeIn",        "easeOut",        "easeInOut",        "easeOutIn",
      "easeInBack",    "easeOutBack",    "easeInOutBack",    "easeOutInBack",
      "easeInElastic", "easeOutElastic", "easeInOutElastic", "easeOutInElastic",
      "easeInBounce",  "easeOutBounce",  "easeInOutBounce",  "easeOutInBounce"};
  for (auto n : kNames)
    if (n == name) return engine::findEase(name);
  return std::nullopt;
}

}  // namespace fabula
