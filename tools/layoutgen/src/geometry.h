// Jigsaw geometry: a gently jittered grid whose inner edges are chains of cubic
// Béziers with one tab each. Every edge is made once and walked by both of its pieces,
// so neighbouring pieces share their boundary exactly. Rasterising is left to raster.h.
#pragma once

#include <cstdint>
#include <vector>

namespace layoutgen {

// The picture frame every layout cuts, in frame units (one unit = one mask pixel).
inline constexpr double kFrameWidth = 679.0;
inline constexpr double kFrameHeight = 960.0;

struct Vec2 {
  double x = 0;
  double y = 0;
  friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Cubic {
  Vec2 p0, c1, c2, p1;
};

Vec2 pointOnCubic(const Cubic& c, double t);

// One cut between two grid vertices. Border edges are a single straight segment.
struct Edge {
  bool border = false;
  // The chain of curves from the start vertex to the end vertex.
  std::vector<Cubic> curves;
  // The chain flattened to a polyline, both end vertices included. Pieces and outline
  // use these very points, which is what keeps masks and outline in agreement.
  std::vector<Vec2> points;
};

// The shape of one tab, in units of the grid's shorter cell side. Kept so tests and
// the generator can check and re-roll it.
struct TabShape {
  double centre = 0.5;     // along the edge, as a fraction of its length
  double neck = 0.1;       // half-width of the neck
  double head = 0.15;      // half-width of the head
  double headTall = 0.15;  // vertical radius of the head
  double depth = 0.26;     // how far the head's top reaches from the edge line
  double wobble1 = 0;      // gentle rise or dip of the shoulders
  double wobble2 = 0;
  int side = 1;  // +1: the tab bulges to the right of the edge's direction
};

class Puzzle {
 public:
  // A puzzle of `columns` × `rows` pieces cut from the frame, fully determined by seed.
  Puzzle(int columns, int rows, std::uint64_t seed);

  int columns() const { return pColumns; }
  int rows() const { return pRows; }
  int pieceCount() const { return pColumns * pRows; }
  // False when no cut without colliding tabs was found for this seed (never seen in
  // practice, but the caller must not write such a puzzle).
  bool valid() const { return pValid; }

  // Grid vertex (c, r), 0 ≤ c ≤ columns, 0 ≤ r ≤ rows.
  Vec2 vertex(int c, int r) const;
  // The edge from vertex (c, r) to (c + 1, r); 0 ≤ r ≤ rows.
  const Edge& horizontal(int c, int r) const;
  // The edge from vertex (c, r) to (c, r + 1); 0 ≤ c ≤ columns.
  const Edge& vertical(int c, int r) const;
  const TabShape& horizontalTab(int c, int r) const;
  const TabShape& verticalTab(int c, int r) const;

  // The four sides of piece (c, r), clockwise on screen starting at the top-left
  // vertex: top, right, bottom, left. Each side runs from corner to corner.
  std::vector<std::vector<Vec2>> pieceSides(int c, int r) const;
  // The closed boundary of piece (c, r) (the sides joined, corners once, not repeated
  // at the end).
  std::vector<Vec2> piecePolygon(int c, int r) const;
  // Every edge polyline once: the cut lines and the frame's border.
  std::vector<const Edge*> allEdges() const;

 private:
  void makeVertices(std::uint64_t seed);
  Edge makeEdge(Vec2 a, Vec2 b, bool border, const TabShape& tab) const;
  bool pieceIsSimple(int c, int r) const;

  int pColumns;
  int pRows;
  double pUnit;  // the shorter nominal cell side
  bool pValid = false;
  std::vector<Vec2> pVertices;
  std::vector<Edge> pHorizontal;
  std::vector<Edge> pVertical;
  std::vector<TabShape> pHorizontalTabs;
  std::vector<TabShape> pVerticalTabs;
};

// Segments (a, b) and (c, d) cross or touch somewhere other than a shared end point.
bool segmentsIntersect(Vec2 a, Vec2 b, Vec2 c, Vec2 d);

}  // namespace layoutgen
