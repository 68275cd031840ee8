// Plain vector shapes: filled and stroked rectangles, and lines through points.
// Sizes are content units; the stroke straddles the rectangle's edge.
#pragma once

#include <memory>
#include <vector>

#include "engine/display/object.h"

namespace engine {

class Rectangle : public DisplayObject {
 public:
  static std::shared_ptr<Rectangle> create(float w, float h);

  float width() const override { return w_; }
  float height() const override { return h_; }
  void setSize(float w, float h);

  const Color& fillColor() const { return fill_; }
  void setFillColor(Color c);
  const Color& strokeColor() const { return stroke_; }
  void setStrokeColor(Color c);
  float strokeWidth() const { return strokeWidth_; }
  void setStrokeWidth(float w);

  void draw(Renderer& r, float parentAlpha) const override;
  Rect drawBounds() const override;  // the stroke straddles the edge

 private:
  Rectangle() = default;
  float w_ = 0, h_ = 0;
  Color fill_{1, 1, 1, 1};
  Color stroke_{0, 0, 0, 1};
  float strokeWidth_ = 0;
};

// A polyline; (x, y) is where the first point sits. Points, also appended ones, are given in
// the coordinates the first one was given in.
class Line : public DisplayObject {
 public:
  static std::shared_ptr<Line> create(std::vector<Point> points, float width = 1, Color c = {});

  float width() const override;
  float height() const override;
  Rect localBounds() const override;
  const std::vector<Point>& points() const { return points_; }
  void append(Point p);
  float lineWidth() const { return lineWidth_; }
  void setLineWidth(float w);
  const Color& color() const { return color_; }
  void setColor(Color c);

  void draw(Renderer& r, float parentAlpha) const override;
  Rect drawBounds() const override;  // the band's width around the points

 private:
  Line() = default;
  std::vector<Point> points_;  // relative to the first point
  Point first_;                // the first point as given
  float lineWidth_ = 1;
  Color color_;
};

}  // namespace engine
