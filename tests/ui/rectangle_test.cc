/*
 * Checks the cell arithmetic of Rectangle, whose right and bottom edges are inclusive: the width
 * is right - left + 1, so the smallest rectangle is one cell. The death tests pin the assertions
 * on invalid geometry.
 */
#include "ui/rectangle.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(RectangleTest, SizeZeroIsTheOriginCell) {
  Rectangle r(0, 0);
  EXPECT_EQ(r, Rectangle(0, 0, 0, 0));
  EXPECT_EQ(r.width(), 1);
}

TEST(RectangleTest, WidthOfOneMeansRightEqualsLeft) {
  Rectangle r(3, 4, 10, 9);
  r.setWidth(1);
  EXPECT_EQ(r.right, 3);
  // Resizing keeps left and top, so height 2 from top 4 gives bottom 4 + 2 - 1 = 5.
  r.setHeight(2);
  EXPECT_EQ(r.bottom, 5);
}

TEST(RectangleDeathTest, InvalidGeometryAsserts) {
  EXPECT_DEATH(Rectangle(5, 0, 4, 0), "left <= right && top <= bottom");
  EXPECT_DEATH(Rectangle(1, 1).setWidth(0), "w > 0");
  EXPECT_DEATH(Rectangle(1, 1).setHeight(0), "h > 0");
  EXPECT_DEATH(
      {
        Rectangle a(0, 0, 4, 4);
        a.intersect(Rectangle(6, 6, 8, 8));
      },
      "this->intersects\\(r\\)");
}

TEST(RectangleTest, CornerTouchIntersectsInOneCell) {
  Rectangle a(0, 0, 4, 4);
  Rectangle b(4, 4, 8, 8);
  ASSERT_TRUE(a.intersects(b));
  a.intersect(b);
  EXPECT_EQ(a, Rectangle(4, 4, 4, 4));
  // Columns 4 and 5 are neighbours but share no cell.
  EXPECT_FALSE(Rectangle(0, 0, 4, 4).intersects(Rectangle(5, 4, 8, 8)));
}

TEST(RectangleTest, IntersectAndUnite) {
  Rectangle a(0, 0, 9, 9);
  // The inner edge wins on each side: left 5 over 0, top 0 over -3, right 9 over 20, bottom 4 over
  // 9.
  a.intersect(Rectangle(5, -3, 20, 4));
  EXPECT_EQ(a, Rectangle(5, 0, 9, 4));
  Rectangle u(0, 0, 1, 1);
  u.unite(Rectangle(5, 6, 7, 8));
  EXPECT_EQ(u, Rectangle(0, 0, 7, 8));
  EXPECT_TRUE(u.encloses(Rectangle(1, 1, 7, 8)));
  EXPECT_FALSE(u.encloses(Rectangle(1, 1, 8, 8)));
}

TEST(RectangleTest, MovesKeepTheSize) {
  Rectangle r(Point(2, 3), 5, 4);
  EXPECT_EQ(r, Rectangle(2, 3, 6, 6));
  r.moveTo(10, 0);
  EXPECT_EQ(r, Rectangle(10, 0, 14, 3));
  r.moveBy(-1, 2);
  EXPECT_EQ(r, Rectangle(9, 2, 13, 5));
}

TEST(RectangleTest, Prints) {
  char buffer[80];
  EXPECT_STREQ(Rectangle(1, 2, 3, 4).print("At ", buffer), "At (1,2,3,4)");
  EXPECT_STREQ(Point(-1, 7).print(), "Point(-1,7)");
}

}  // namespace
}  // namespace tavik
