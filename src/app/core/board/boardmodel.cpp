// The jigsaw board's rules; see boardmodel.h.
#include "app/core/board/boardmodel.h"

#include <algorithm>
#include <cmath>

namespace fabula {

// Decides where a dropped jigsaw piece comes to rest, keeping for each piece the home it stands on
// and whether it is placed for good. A drop that snaps records the home. Lifting frees that home
// for a loose piece, and release does so even for a placed one.
BoardModel::BoardModel(std::vector<Home> homes, int pieces)
    : homes_(std::move(homes)),
      placed_(static_cast<size_t>(std::max(pieces, 0)), false),
      taken_(static_cast<size_t>(std::max(pieces, 0)), 0) {}

BoardModel::Drop BoardModel::drop(int piece, double x, double y, double reach) {
  if (!canMove(piece)) return {};
  int found = 0;
  for (size_t k = 0; k < homes_.size() && !found; ++k)
    if (std::hypot(homes_[k].x - x, homes_[k].y - y) < reach) found = static_cast<int>(k) + 1;
  if (!found) return {};
  // The dropped piece's own entry counts too, so without a lift first it is blocked by the home it
  // already stands on.
  if (std::find(taken_.begin(), taken_.end(), found) != taken_.end())
    return {Outcome::Blocked, found};
  taken_[index(piece)] = found;
  if (homes_[static_cast<size_t>(found - 1)].owner != piece) return {Outcome::WrongHome, found};
  placed_[index(piece)] = true;
  return {Outcome::Placed, found};
}

void BoardModel::lift(int piece) {
  if (canMove(piece)) taken_[index(piece)] = 0;
}

void BoardModel::release(int piece) {
  if (!valid(piece)) return;
  taken_[index(piece)] = 0;
  placed_[index(piece)] = false;
}

bool BoardModel::complete() const {
  return !placed_.empty() && std::all_of(placed_.begin(), placed_.end(), [](bool p) { return p; });
}

bool overlapsTray(engine::Point c, double width, double height, const engine::Rect& t) {
  const double left = c.x - width / 2, right = c.x + width / 2;
  const double top = c.y - height / 2, bottom = c.y + height / 2;
  // Two spans meet when either starts inside the other: 10 to 30 and 30 to 50 touch, as 10 <= 30
  // <= 30.
  const bool across = (left <= t.xMin && t.xMin <= right) || (t.xMin <= left && left <= t.xMax);
  const bool down = (top <= t.yMin && t.yMin <= bottom) || (t.yMin <= top && top <= t.yMax);
  return across && down;
}

}  // namespace fabula
