/*
 * Checks CBoundingBox through its public fields: the corner record it writes, the min, max and
 * centre values that go with it, its containment and overlap tests, and who owns the record. The
 * helper set() fills a box from six bounds and expectBounds() compares the result exactly, since
 * the inputs are small values that floats hold without rounding.
 */
#include "game/model/bounding_box.h"

#include <gtest/gtest.h>

#include "rigs/heap_guard.h"

namespace {

struct Bounds {
  float x0, y0, z0, x1, y1, z1;
};

void expectBounds(const CBoundingBox& b, Bounds e) {
  EXPECT_EQ(b.minX, e.x0);
  EXPECT_EQ(b.minY, e.y0);
  EXPECT_EQ(b.minZ, e.z0);
  EXPECT_EQ(b.maxX, e.x1);
  EXPECT_EQ(b.maxY, e.y1);
  EXPECT_EQ(b.maxZ, e.z1);
}

void set(CBoundingBox& b, Bounds e) { b.setBoundingBox(e.x0, e.y0, e.z0, e.x1, e.y1, e.z1); }

TEST(BoundingBox, SixBoundsWriteCornersInTheGamesOrder) {
  HeapGuard guard;
  CBoundingBox b;
  EXPECT_EQ(b.bboxValid, 0);
  set(b, {0, 0, 0, 2, 4, 6});
  ASSERT_EQ(b.allocBbox, 1);
  // Corner 0 pairs the minimum x and y with the maximum z, and corner 6 is its opposite. For
  // bounds 0,0,0 to 2,4,6 that gives (0,0,6) and (2,4,0), each with 1 as fourth component.
  const float corner1[4] = {0, 0, 6, 1}, corner7[4] = {2, 4, 0, 1};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(b.b->corner[0][k], corner1[k]);
    EXPECT_EQ(b.b->corner[6][k], corner7[k]);
  }
  EXPECT_EQ(b.centerPoint.x, 1.0f);
  EXPECT_EQ(b.centerPoint.y, 2.0f);
  EXPECT_EQ(b.centerPoint.z, 3.0f);
  // Spoils both x bounds so that calculateMinMax has to bring 0 and 2 back from the corner record.
  b.minX = b.maxX = 99;
  b.calculateMinMax();
  expectBounds(b, {0, 0, 0, 2, 4, 6});
}

TEST(BoundingBox, ExpandAndContainment) {
  CBoundingBox a, b;
  set(a, {0, 0, 0, 1, 1, 1});
  set(b, {-1, 0.5f, 0, 0.5f, 2, 0.5f});
  a.expand(&b);
  expectBounds(a, {-1, 0, 0, 1, 2, 1});

  struct Case {
    Bounds inner, outer;
    bool contained;
  } const cases[] = {
      {{0, 0, 0, 10, 10, 10}, {0.4f, 100, 0.4f, 10.4f, 200, 10.4f}, true},
      {{0, 0, 0, 10, 10, 10}, {0.6f, 0, 0, 10, 10, 10}, false},
      {{0, 0, 0, 10, 10, 10}, {0, 0, 0, 9.4f, 10, 10}, false},
  };
  // An overshoot of 0.4 still counts as contained and one of 0.6 does not, while y plays no part:
  // heights 0 to 10 pass against 100 to 200.
  for (const Case& c : cases) {
    CBoundingBox inner, outer;
    set(inner, c.inner);
    set(outer, c.outer);
    EXPECT_EQ(inner.isContainedXZ(&outer), c.contained) << c.outer.x0 << " " << c.outer.x1;
  }
}

// The result depends on which box is asked. The thin box runs from x -5 to 5, so its corners all
// lie outside 0 to 2 although it passes through.
TEST(BoundingBox, IntersectsTestsOnlyTheOtherBoxsCorners) {
  struct Case {
    const char* name;
    Bounds self, other;
    bool result;
  } const cases[] = {
      {"touching at a corner point", {0, 0, 0, 1, 1, 1}, {1, 1, 1, 2, 2, 2}, true},
      {"a small box inside", {0, 0, 0, 10, 10, 10}, {4, 4, 4, 5, 5, 5}, true},
      {"asked the other way round", {4, 4, 4, 5, 5, 5}, {0, 0, 0, 10, 10, 10}, false},
      {"a long thin box passing through", {0, 0, 0, 2, 2, 2}, {-5, 0.5f, 0.5f, 5, 1, 1}, false},
      {"apart", {0, 0, 0, 1, 1, 1}, {3, 3, 3, 4, 4, 4}, false},
  };
  for (const Case& c : cases) {
    CBoundingBox self, other;
    set(self, c.self);
    set(other, c.other);
    EXPECT_EQ(self.intersects(&other), c.result) << c.name;
  }
}

TEST(BoundingBox, AnAdoptedRecordIsOverwrittenNotOwned) {
  HeapGuard guard;
  _bbox engine{};
  {
    CBoundingBox b;
    b.setBoundingBox(0, 0, 0, 1, 1, 1);  // owns a record first
    CBoundingBox source;
    source.setBoundingBox(-1, -2, -3, 1, 2, 3);
    engine = *source.b;
    b.setBoundingBox(&engine);  // frees its own, adopts the engine's
    EXPECT_EQ(b.allocBbox, 0);
    EXPECT_EQ(b.b, &engine);
    expectBounds(b, {-1, -2, -3, 1, 2, 3});
    EXPECT_EQ(b.centerPoint.y, 0.0f);
    b.setBoundingBox(5, 5, 5, 6, 6, 6);
    EXPECT_EQ(b.b, &engine);
    EXPECT_EQ(b.allocBbox, 0);
  }
  EXPECT_EQ(engine.corner[0][0], 5.0f) << "the engine's record was written";
  // Corner 0 holds the maximum z, hence 6 and not 5.
  EXPECT_EQ(engine.corner[0][2], 6.0f);
}

}  // namespace
