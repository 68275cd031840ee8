// Jigsaw geometry: jittered grid vertices, one Bézier tab per inner edge, piece
// boundaries assembled from the shared edges, and a check that no piece boundary
// crosses itself (which would mean two tabs collide or a tab pokes through a piece).
#include "geometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <set>
#include <utility>

#include "rng.h"

namespace layoutgen {
namespace {

Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator*(Vec2 a, double s) { return {a.x * s, a.y * s}; }
double length(Vec2 a) { return std::hypot(a.x, a.y); }
double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// How far the vertices may stray from the regular grid, as a fraction of a cell.
constexpr double kJitter = 0.045;
// Handle length that makes a cubic follow a quarter circle.
constexpr double kKappa = 0.5523;
// Target length of one flattened segment, in frame units.
constexpr double kFlatStep = 2.0;

TabShape rollTab(Rng& rng) {
  TabShape t;
  t.centre = 0.5 + rng.uniform(-0.035, 0.035);
  t.head = rng.uniform(0.135, 0.16);
  t.neck = t.head * rng.uniform(0.56, 0.66);
  t.headTall = t.head * rng.uniform(0.94, 1.06);
  // The head's widest point sits about one head radius above the edge, so the head reads
  // as a round knob on a short neck rather than a mushroom.
  t.depth = t.headTall + t.head * rng.uniform(0.95, 1.1);
  t.wobble1 = rng.uniform(-0.02, 0.02);
  t.wobble2 = rng.uniform(-0.02, 0.02);
  t.side = rng.coin() ? 1 : -1;
  return t;
}

void appendFlattened(const Cubic& c, std::vector<Vec2>& out) {
  double hull = length(c.c1 - c.p0) + length(c.c2 - c.c1) + length(c.p1 - c.c2);
  int steps = std::clamp(static_cast<int>(std::ceil(hull / kFlatStep)), 4, 96);
  if (out.empty()) out.push_back(c.p0);
  for (int i = 1; i < steps; ++i) out.push_back(pointOnCubic(c, static_cast<double>(i) / steps));
  out.push_back(c.p1);  // exact end point, so chained curves meet without a gap
}

}  // namespace

Vec2 pointOnCubic(const Cubic& c, double t) {
  double u = 1 - t;
  double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
  return {a * c.p0.x + b * c.c1.x + d * c.c2.x + e * c.p1.x,
          a * c.p0.y + b * c.c1.y + d * c.c2.y + e * c.p1.y};
}

bool segmentsIntersect(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  double d1 = cross(b - a, c - a), d2 = cross(b - a, d - a);
  double d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  auto onSegment = [](Vec2 p, Vec2 q, Vec2 r) {  // r on segment pq, given collinear
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
  };
  return (d1 == 0 && onSegment(a, b, c)) || (d2 == 0 && onSegment(a, b, d)) ||
         (d3 == 0 && onSegment(c, d, a)) || (d4 == 0 && onSegment(c, d, b));
}

Puzzle::Puzzle(int columns, int rows, std::uint64_t seed)
    : pColumns(columns), pRows(rows), pUnit(std::min(kFrameWidth / columns, kFrameHeight / rows)) {
  assert(columns >= 1 && rows >= 1);
  // Each grid size gets its own stream, so adding a level never changes the others.
  Rng rng(seed * 0x100000001B3ull + static_cast<std::uint64_t>(columns) * 1000 + rows);
  makeVertices(rng.next());

  pHorizontalTabs.resize(static_cast<std::size_t>(columns) * (rows + 1));
  pVerticalTabs.resize(static_cast<std::size_t>(columns + 1) * rows);
  for (auto& t : pHorizontalTabs) t = rollTab(rng);
  for (auto& t : pVerticalTabs) t = rollTab(rng);

  auto buildAll = [&] {
    pHorizontal.clear();
    pVertical.clear();
    for (int r = 0; r <= rows; ++r)
      for (int c = 0; c < columns; ++c)
        pHorizontal.push_back(makeEdge(vertex(c, r), vertex(c + 1, r), r == 0 || r == rows,
                                       pHorizontalTabs[r * columns + c]));
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c <= columns; ++c)
        pVertical.push_back(makeEdge(vertex(c, r), vertex(c, r + 1), c == 0 || c == columns,
                                     pVerticalTabs[r * (columns + 1) + c]));
  };
  buildAll();

  // A piece whose outline crosses itself has colliding tabs: roll its edges again.
  for (int round = 0; round < 200; ++round) {
    std::set<std::pair<int, int>> redoH, redoV;  // (c, r) of edges to roll again
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        if (!pieceIsSimple(c, r)) {
          redoH.insert({c, r});
          redoH.insert({c, r + 1});
          redoV.insert({c, r});
          redoV.insert({c + 1, r});
        }
    if (redoH.empty()) {
      pValid = true;
      return;
    }
    for (auto [c, r] : redoH) pHorizontalTabs[r * columns + c] = rollTab(rng);
    for (auto [c, r] : redoV) pVerticalTabs[r * (columns + 1) + c] = rollTab(rng);
    buildAll();
  }
}

void Puzzle::makeVertices(std::uint64_t seed) {
  Rng rng(seed);
  double cw = kFrameWidth / pColumns, ch = kFrameHeight / pRows;
  pVertices.clear();
  for (int r = 0; r <= pRows; ++r)
    for (int c = 0; c <= pColumns; ++c) {
      Vec2 v{c * cw, r * ch};
      // Border vertices stay on the border, so border edges stay straight and flush.
      if (c > 0 && c < pColumns) v.x += rng.uniform(-kJitter, kJitter) * cw;
      if (r > 0 && r < pRows) v.y += rng.uniform(-kJitter, kJitter) * ch;
      if (c == pColumns) v.x = kFrameWidth;
      if (r == pRows) v.y = kFrameHeight;
      pVertices.push_back(v);
    }
}

Vec2 Puzzle::vertex(int c, int r) const { return pVertices[r * (pColumns + 1) + c]; }
const Edge& Puzzle::horizontal(int c, int r) const { return pHorizontal[r * pColumns + c]; }
const Edge& Puzzle::vertical(int c, int r) const { return pVertical[r * (pColumns + 1) + c]; }
const TabShape& Puzzle::horizontalTab(int c, int r) const {
  return pHorizontalTabs[r * pColumns + c];
}
const TabShape& Puzzle::verticalTab(int c, int r) const {
  return pVerticalTabs[r * (pColumns + 1) + c];
}

Edge Puzzle::makeEdge(Vec2 a, Vec2 b, bool border, const TabShape& t) const {
  Edge e;
  e.border = border;
  if (border) {
    e.curves.push_back({a, a + (b - a) * (1.0 / 3), a + (b - a) * (2.0 / 3), b});
    e.points = {a, b};
    return e;
  }
  double len = length(b - a);
  Vec2 d = (b - a) * (1.0 / len);
  Vec2 n = Vec2{-d.y, d.x} * static_cast<double>(t.side);
  auto at = [&](double u, double v) { return a + d * u + n * v; };  // u along, v across

  double L = pUnit;
  double cu = t.centre * len;
  double nw = t.neck * L, hw = t.head * L, ht = t.headTall * L, h = t.depth * L;
  double ym = h - ht;     // height of the head's widest point
  double yn = 0.42 * ym;  // height of the narrowest point of the neck
  double rf = 0.04 * L;   // the fillet where shoulder turns into neck

  // Left half: shoulder, fillet, neck into head, quarter of the head up to its top.
  double k0 = cu - nw - rf;  // where the shoulder ends
  double s1 = 0.36 * k0;
  e.curves.push_back({at(0, 0), at(s1, t.wobble1 * L), at(k0 - s1, 0), at(k0, 0)});
  e.curves.push_back(
      {at(k0, 0), at(k0 + kKappa * rf, 0), at(cu - nw, yn - kKappa * yn), at(cu - nw, yn)});
  double sn = 0.55 * (ym - yn);
  e.curves.push_back(
      {at(cu - nw, yn), at(cu - nw, yn + sn), at(cu - hw, ym - sn), at(cu - hw, ym)});
  e.curves.push_back(
      {at(cu - hw, ym), at(cu - hw, ym + kKappa * ht), at(cu - kKappa * hw, h), at(cu, h)});
  // Right half, the mirror image, with its own shoulder wobble.
  double k1 = cu + nw + rf;
  double s2 = 0.36 * (len - k1);
  e.curves.push_back(
      {at(cu, h), at(cu + kKappa * hw, h), at(cu + hw, ym + kKappa * ht), at(cu + hw, ym)});
  e.curves.push_back(
      {at(cu + hw, ym), at(cu + hw, ym - sn), at(cu + nw, yn + sn), at(cu + nw, yn)});
  e.curves.push_back(
      {at(cu + nw, yn), at(cu + nw, yn - kKappa * yn), at(k1 - kKappa * rf, 0), at(k1, 0)});
  e.curves.push_back({at(k1, 0), at(k1 + s2, 0), at(len - s2, t.wobble2 * L), at(len, 0)});

  e.curves.front().p0 = a;  // exact grid vertices at both ends, as the neighbours expect
  e.curves.back().p1 = b;
  for (const Cubic& c : e.curves) appendFlattened(c, e.points);
  e.points.front() = a;
  e.points.back() = b;
  return e;
}

std::vector<std::vector<Vec2>> Puzzle::pieceSides(int c, int r) const {
  std::vector<Vec2> top = horizontal(c, r).points;
  std::vector<Vec2> right = vertical(c + 1, r).points;
  std::vector<Vec2> bottom = horizontal(c, r + 1).points;
  std::vector<Vec2> left = vertical(c, r).points;
  std::reverse(bottom.begin(), bottom.end());
  std::reverse(left.begin(), left.end());
  return {top, right, bottom, left};
}

std::vector<Vec2> Puzzle::piecePolygon(int c, int r) const {
  std::vector<Vec2> poly;
  for (const auto& side : pieceSides(c, r)) poly.insert(poly.end(), side.begin(), side.end() - 1);
  return poly;
}

std::vector<const Edge*> Puzzle::allEdges() const {
  std::vector<const Edge*> out;
  for (const Edge& e : pHorizontal) out.push_back(&e);
  for (const Edge& e : pVertical) out.push_back(&e);
  return out;
}

bool Puzzle::pieceIsSimple(int c, int r) const {
  std::vector<Vec2> p = piecePolygon(c, r);
  std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 a = p[i], b = p[(i + 1) % n];
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours through the closing corner
      Vec2 q0 = p[j], q1 = p[(j + 1) % n];
      // Bounding boxes first: most pairs are far apart.
      if (std::max(q0.x, q1.x) < std::min(a.x, b.x) || std::min(q0.x, q1.x) > std::max(a.x, b.x) ||
          std::max(q0.y, q1.y) < std::min(a.y, b.y) || std::min(q0.y, q1.y) > std::max(a.y, b.y))
        continue;
      if (segmentsIntersect(a, b, q0, q1)) return false;
    }
  }
  return true;
}

}  // namespace layoutgen
