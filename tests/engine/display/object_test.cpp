// Display tree: transforms, anchors, anchored groups, tree edits and the redraw flag.
#include "engine/display/object.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/display/shapes.h"

using namespace engine;

namespace {
void expectNear(Point a, Point b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}
}  // namespace

// Each box is the rectangle's extent relative to its position. For anchor (0.25, 0.75) and size
// 100 by 40, the left edge is at -0.25 * 100 = -25 and the top at -0.75 * 40 = -30, which puts the
// right edge at 75 and the bottom at 10.
TEST(Transform, AnchorCentresTheContentBoxOnThePosition) {
  struct Case {
    float ax, ay;
    Rect box;
  } cases[] = {
      {0.5f, 0.5f, {-50, -20, 50, 20}},
      {0, 0, {0, 0, 100, 40}},
      {1, 1, {-100, -40, 0, 0}},
      {0.25f, 0.75f, {-25, -30, 75, 10}},
  };
  for (const auto& c : cases) {
    auto r = Rectangle::create(100, 40);
    r->setAnchor(c.ax, c.ay);
    r->setPosition(300, 200);
    const Rect b = r->contentBounds();
    EXPECT_FLOAT_EQ(b.xMin, 300 + c.box.xMin) << c.ax << "," << c.ay;
    EXPECT_FLOAT_EQ(b.yMin, 200 + c.box.yMin);
    EXPECT_FLOAT_EQ(b.xMax, 300 + c.box.xMax);
    EXPECT_FLOAT_EQ(b.yMax, 200 + c.box.yMax);
  }
}

TEST(Transform, RotationIsClockwiseAboutTheAnchor) {
  auto r = Rectangle::create(100, 40);
  r->setAnchor(0, 0);
  r->setPosition(10, 10);
  r->setRotation(90);
  // The local x axis now points down the screen.
  expectNear(r->localToContent(100, 0), {10, 110});
  // The local y axis now points left, so 40 units along it lead from x = 10 to x = -30.
  expectNear(r->localToContent(0, 40), {-30, 10});
  // After the quarter turn the bounds swap their sides: 40 wide, from -30 to 10, and 100 tall,
  // from 10 to 110.
  const Rect b = r->contentBounds();
  EXPECT_NEAR(b.xMin, -30, 1e-3);
  EXPECT_NEAR(b.xMax, 10, 1e-3);
  EXPECT_NEAR(b.yMax, 110, 1e-3);
}

// Unequal scales under rotation shear the result, and the negative scale mirrors it, so the way
// back works only with true matrix inverses, not by undoing angles and scales separately.
TEST(Transform, RoundTripsThroughNestedRotatedScaledGroups) {
  auto outer = Group::create();
  outer->setPosition(100, -50);
  outer->setRotation(30);
  outer->setScale(2, 0.5f);
  auto inner = Group::create();
  inner->setPosition(-40, 70);
  inner->setRotation(-115);
  inner->setScale(-1.5f, 3);
  outer->insert(inner);
  auto leaf = Rectangle::create(10, 10);
  leaf->setPosition(5, 6);
  leaf->setRotation(12);
  inner->insert(leaf);

  const Point pts[] = {{0, 0}, {5, -5}, {123.5f, 77}, {-300, 41}};
  for (const Point p : pts) {
    const Point c = leaf->localToContent(p.x, p.y);
    expectNear(leaf->contentToLocal(c.x, c.y), p, 2e-3f);
  }
  // And the composition applies the leaf's matrix first, the outer group's last.
  Point byHand = leaf->localMatrix().apply(3, 4);
  byHand = inner->localMatrix().apply(byHand.x, byHand.y);
  byHand = outer->localMatrix().apply(byHand.x, byHand.y);
  expectNear(leaf->localToContent(3, 4), byHand);
}

TEST(Transform, ZeroScaleHasNoInverseAndContainsNothing) {
  auto r = Rectangle::create(100, 100);
  // With x scaled to 0 the matrix cannot be inverted. The point tested is the object's own
  // position, which would lie inside at any ordinary scale.
  r->setScale(0, 1);
  EXPECT_FALSE(r->containsContentPoint(0, 0));
}

TEST(Group, WithoutAnchorChildrenTheOriginIsTheChildrensOrigin) {
  auto g = Group::create();
  g->setAnchor(1, 1);  // ignored unless anchored on children
  g->setPosition(200, 300);
  auto r = Rectangle::create(40, 20);
  r->setAnchor(0, 0);
  r->setPosition(10, 10);
  g->insert(r);
  expectNear(r->localToContent(0, 0), {210, 310});
  // The size covers the child's bounds alone. Measured from the group's origin it would be 50 by
  // 30, because the child starts at (10, 10).
  EXPECT_FLOAT_EQ(g->width(), 40);
  EXPECT_FLOAT_EQ(g->height(), 20);
}

TEST(Group, AnchorChildrenPutsTheChildrensBoundsAnchorOnThePosition) {
  auto g = Group::create();
  auto a = Rectangle::create(40, 20);  // centred at (100, 100): spans 80..120, 90..110
  a->setPosition(100, 100);
  auto b = Rectangle::create(20, 20);  // spans 190..210, 140..160
  b->setPosition(200, 150);
  g->insert(a);
  g->insert(b);
  g->setAnchorChildren(true);
  g->setPosition(500, 500);
  // Children's bounds: 80..210 × 90..160; centre (145, 125) lands on (500, 500).
  Rect cb = g->contentBounds();
  EXPECT_NEAR((cb.xMin + cb.xMax) / 2, 500, 1e-3);
  EXPECT_NEAR((cb.yMin + cb.yMax) / 2, 500, 1e-3);
  // The width runs from the left edge of a to the right edge of b: 210 - 80 = 130.
  EXPECT_NEAR(cb.width(), 130, 1e-3);
  g->setAnchor(0, 0);
  cb = g->contentBounds();
  EXPECT_NEAR(cb.xMin, 500, 1e-3);
  EXPECT_NEAR(cb.yMin, 500, 1e-3);
  // Rotation turns about that anchor point.
  g->setRotation(180);
  // Half a turn about the top left corner makes that corner the bottom right one, so the group now
  // lies above and to the left of (500, 500).
  cb = g->contentBounds();
  EXPECT_NEAR(cb.xMax, 500, 1e-3);
  EXPECT_NEAR(cb.yMax, 500, 1e-3);
}

TEST(Tree, InsertMovesOrderEditsAndRefusesCycles) {
  auto g1 = Group::create(), g2 = Group::create();
  auto a = Rectangle::create(1, 1), b = Rectangle::create(1, 1), c = Rectangle::create(1, 1);
  g1->insert(a);
  g1->insert(b);
  g1->insert(c);
  a->toFront();
  EXPECT_EQ(g1->indexOf(a.get()), 2);
  a->toBack();
  EXPECT_EQ(g1->indexOf(a.get()), 0);
  g1->insert(0, c);  // moving within the group
  EXPECT_EQ(g1->indexOf(c.get()), 0);
  // Inserting a child that is already in the group moves it and must not list it twice.
  EXPECT_EQ(g1->numChildren(), 3u);
  g2->insert(b);  // moving to another group takes it out of the first
  EXPECT_EQ(g1->numChildren(), 2u);
  EXPECT_EQ(b->parent(), g2.get());
  EXPECT_FALSE(b->isRemoved());
  g2->insert(g1);
  g1->insert(g2);  // would make a cycle: refused
  // g1 already sits inside g2, so g2 stays without a parent. Inserting a group into itself is
  // refused in the same way and leaves its old parent in place.
  EXPECT_EQ(g2->parent(), nullptr);
  g1->insert(g1);
  EXPECT_EQ(g1->parent(), g2.get());
}

TEST(Tree, RemovalMarksTheSubtreeAndDropsHandlersThatHoldTheObject) {
  auto root = Group::create();
  auto sub = Group::create();
  auto leaf = Rectangle::create(5, 5);
  root->insert(sub);
  sub->insert(leaf);
  std::weak_ptr<Rectangle> weakLeaf = leaf;
  // A handler that owns its object: a cycle only removal can break.
  leaf->setTapHandler([self = leaf](const TouchEvent&) { return self != nullptr; });
  // From here the leaf is kept alive by its group and by its own handler.
  leaf.reset();
  sub->removeSelf();
  EXPECT_TRUE(sub->isRemoved());
  EXPECT_EQ(sub->parent(), nullptr);
  EXPECT_EQ(root->numChildren(), 0u);
  ASSERT_FALSE(weakLeaf.expired());  // still held by its group
  EXPECT_TRUE(weakLeaf.lock()->isRemoved());
  EXPECT_FALSE(weakLeaf.lock()->tapHandler());
  // Removing the group also cleared the leaf's handler, so the group holds the last reference and
  // the leaf is freed with it. A handler left in place would keep the leaf alive for good.
  sub.reset();
  EXPECT_TRUE(weakLeaf.expired());
}

TEST(Tree, ChildrenOutliveTheirGroupWithoutADanglingParent) {
  auto leaf = Rectangle::create(5, 5);
  {
    auto g = Group::create();
    g->insert(leaf);
  }
  // The group died at the end of the block. It must clear the child's plain parent pointer as it
  // goes, because content coordinates are worked out through the parents and would otherwise read
  // freed memory.
  EXPECT_EQ(leaf->parent(), nullptr);
  EXPECT_NO_FATAL_FAILURE(leaf->contentBounds());
}

TEST(Dirty, ChangesMarkTheDisplayButSameValuesDoNot) {
  auto r = Rectangle::create(10, 10);
  // The flag is shared by the whole display, so it is cleared after the object is made and before
  // each step that is checked.
  setDisplayDirty(false);
  r->setX(0);
  r->setAlpha(1);
  r->setFillColor(r->fillColor());
  EXPECT_FALSE(displayDirty());
  r->setAlpha(0.5f);
  EXPECT_TRUE(displayDirty());
  setDisplayDirty(false);
  auto g = Group::create();
  // Cleared again so that making the group cannot be mistaken for the effect of insert.
  setDisplayDirty(false);
  g->insert(r);
  EXPECT_TRUE(displayDirty());
  setDisplayDirty(false);
  r->toFront();  // already on top
  EXPECT_FALSE(displayDirty());
}

TEST(Shapes, AlphaClampsAndBlendNamesMap) {
  auto r = Rectangle::create(10, 10);
  r->setAlpha(3);
  EXPECT_EQ(r->alpha(), 1);
  r->setAlpha(-1);
  EXPECT_EQ(r->alpha(), 0);
  // NaN compares false with both limits, so a plain clamp would let it through; the expected
  // result is 0.
  r->setAlpha(std::nanf(""));
  EXPECT_EQ(r->alpha(), 0);
  EXPECT_EQ(blendModeFromName("add"), BlendMode::Add);
  // "multiply" gives the same mode as an unknown name.
  EXPECT_EQ(blendModeFromName("multiply"), BlendMode::Normal);
  EXPECT_EQ(blendModeFromName("bogus"), BlendMode::Normal);
}

TEST(Shapes, LinePointsAreRelativeToTheFirst) {
  auto l = Line::create({{100, 100}, {200, 150}});
  // Points are appended in the same coordinates that create takes. Relative to the first point
  // this one is (-50, 200), which brings the bounds back to x = 50 and y = 300.
  l->append({50, 300});
  EXPECT_FLOAT_EQ(l->x(), 100);
  const Rect b = l->contentBounds();
  EXPECT_FLOAT_EQ(b.xMin, 50);
  EXPECT_FLOAT_EQ(b.xMax, 200);
  EXPECT_FLOAT_EQ(b.yMax, 300);
}
