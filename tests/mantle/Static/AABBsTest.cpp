/*
 * Checks the rectangle and box helpers with small shapes whose results can be worked out by hand.
 * A Rect is a corner plus a size and a Box is a centre plus half sizes, so the same growth shows
 * up differently in the two. Sides are chosen by bit flags, and the list-filling calls write into
 * vectors that the caller has sized beforehand. The random helpers draw from the engine's shared
 * generator, which is why the last test seeds it first.
 */
#include "mantle/Static/AABBs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/random/Random.h"

using namespace Larkspan::Mantle;
using Rect = AABBs::Rect;
using Box = AABBs::Box;
using engine::Vector2;
using engine::Vector3;

TEST(AABBs, MirroringGrowingAndSigns) {
    // Mirroring keeps the size positive, so the far edge becomes the new corner: 2 * 50 - (10 +
    // 20) = 70.
    EXPECT_EQ(AABBs::FlipY({0, 10, 100, 20}, 50), (Rect{0, 70, 100, 20}));
    EXPECT_EQ(AABBs::FlipX({10, 0, 20, 5}, 0), (Rect{-30, 0, 20, 5}));
    // A negative size means the corner is the far one: 10 - 4 = 6 and 10 - 6 = 4 give the same
    // area with positive sizes.
    EXPECT_EQ(AABBs::WithAbsArea({10, 10, -4, -6}), (Rect{6, 4, 4, 6}));
    const Box box{{1, 1, 1}, {-1, 2, -3}};
    const Box abs = AABBs::WithAbsVolume(box);
    EXPECT_EQ(abs.center, box.center);
    EXPECT_EQ(abs.extents, (Vector3{1, 2, 3}));
    // The full sizes are -2, 4 and -6; the two negative signs cancel, so this gives 48 with or
    // without an absolute value.
    EXPECT_FLOAT_EQ(AABBs::Volume(box), 48.0f);
    EXPECT_FLOAT_EQ(AABBs::Volume(abs), 48.0f);
    // The amounts go up, right, down, left: x = 0 - 4, y = 0 - 3, width = 10 + 2 + 4, height = 10
    // + 1 + 3.
    EXPECT_EQ(AABBs::Expanded(Rect{0, 0, 10, 10}, 1, 2, 3, 4), (Rect{-4, -3, 16, 14}));
    // With two amounts, each is the total growth of an axis, split evenly between its two sides.
    EXPECT_EQ(AABBs::Expanded(Rect{0, 0, 10, 10}, 2, 4), (Rect{-1, -2, 12, 14}));
    Box grown{{0, 0, 0}, {1, 1, 1}};
    // The first amount moves the upper y face alone, so the centre shifts and the minimum stays
    // put.
    AABBs::Expand(grown, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(grown.max(), (Vector3{1, 2, 1}));
    EXPECT_EQ(grown.min(), (Vector3{-1, -1, -1}));
    EXPECT_EQ(AABBs::Expanded(Box{{0, 0, 0}, {1, 1, 1}}, 2, 2, 2).extents, (Vector3{2, 2, 2}));
    EXPECT_FLOAT_EQ(AABBs::Area({0, 0, -2, 3}), 6.0f);
}

TEST(AABBs, NearlyEmptyShapes) {
    EXPECT_TRUE(AABBs::ApproximatelyZero(Rect{5, 5, 1e-7f, 1e-7f}));
    // One side of zero length is not enough, although the area is zero; the position plays no part
    // in the test above.
    EXPECT_FALSE(AABBs::ApproximatelyZero(Rect{0, 0, 0, 1}));
    EXPECT_TRUE(AABBs::ApproximatelyZero(Box{{3, 3, 3}, {1e-7f, 0, 0}}));
    EXPECT_FALSE(AABBs::ApproximatelyZero(Box{{3, 3, 3}, {1e-5f, 0, 0}}));
}

TEST(AABBs, ConversionsAndCorners) {
    const Rect r{1, 2, 4, 6};
    // The depth of 2 becomes a z extent of 1 around z = 5.
    const Box b = AABBs::To3D(r, 2, 5);
    EXPECT_EQ(b.center, (Vector3{3, 5, 5}));
    EXPECT_EQ(b.extents, (Vector3{2, 3, 1}));
    EXPECT_EQ(AABBs::To2D(b), r);
    EXPECT_EQ(AABBs::FromMinMax(Vector2{1, 2}, Vector2{5, 8}), r);
    EXPECT_EQ(AABBs::FromMinMax(Vector3{0, 0, 0}, Vector3{2, 4, 6}), (Box{{1, 2, 3}, {1, 2, 3}}));
}

TEST(AABBs, SidesByFlag) {
    const Rect r{0, 0, 10, 20};
    EXPECT_EQ(AABBs::GetEdge(r, AABBs::All), (AABBs::Side{{0, 20}, {10, 20}})) << "the lowest bit: Up";
    EXPECT_EQ(AABBs::GetEdge(r, AABBs::None), (AABBs::Side{{5, 10}, {5, 10}}));
    // A mask without a known side gives the same result as None: a side collapsed to the centre
    // point.
    EXPECT_EQ(AABBs::GetEdge(r, 16), (AABBs::Side{{5, 10}, {5, 10}}));
    EXPECT_EQ(AABBs::GetEdge(r, AABBs::GUIUp), AABBs::GetEdge(r, AABBs::Down));
    std::vector<AABBs::Side> two(2);
    // Sides are written in flag order, whatever the order in the expression, and the return value
    // is how many were written.
    EXPECT_EQ(AABBs::GetEdges(r, two, AABBs::Right | AABBs::Left), 2);
    EXPECT_EQ(two[0], (AABBs::Side{{10, 0}, {10, 20}}));
    EXPECT_EQ(two[1], (AABBs::Side{{0, 0}, {0, 20}}));
    std::vector<AABBs::Side> one(1);
    try {
        AABBs::GetEdges(r, one, AABBs::Right | AABBs::Left);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "outList array must be pre-sized. Use size=4 to be safe.");
    }
    EXPECT_EQ(one[0], (AABBs::Side{{10, 0}, {10, 20}})) << "written before the failure";
    std::vector<AABBs::Diagonal> six(6);
    EXPECT_EQ(AABBs::GetFaceDiagonals(Box{{0, 0, 0}, {1, 1, 1}}, six), 6);
    EXPECT_EQ(six[4], (AABBs::Diagonal{{-1, -1, 1}, {1, 1, 1}})) << "Front";
    std::vector<AABBs::Diagonal> none;
    EXPECT_THROW(AABBs::GetFaceDiagonals(Box{}, none, AABBs::Back), std::out_of_range);
}

TEST(AABBs, RandomSidesAndPoints) {
    const Rect r{0, 0, 10, 20};
    engine::Random::seed(2);
    const uint32_t before = engine::Random::nextUInt();
    engine::Random::seed(2);
    // Comparing the next draw with the one taken right after seeding shows that the generator was
    // not advanced.
    EXPECT_EQ(AABBs::RandomEdge(r, AABBs::Left), AABBs::GetEdge(r, AABBs::Left));
    EXPECT_EQ(engine::Random::nextUInt(), before) << "a single side draws nothing";
    for (int i = 0; i < 50; ++i) {
        EXPECT_FLOAT_EQ(AABBs::RandomPointOnEdge(r, AABBs::Down).y, 0.0f);
        const AABBs::Side s = AABBs::RandomEdge(r, AABBs::Up | AABBs::Right);
        EXPECT_TRUE(s == AABBs::GetEdge(r, AABBs::Up) || s == AABBs::GetEdge(r, AABBs::Right));
        const Vector2 p = AABBs::RandomPoint(r);
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.y, 20);
        const Vector3 f = AABBs::RandomPointOnFace(Box{{0, 0, 0}, {1, 1, 1}}, AABBs::Front);
        EXPECT_FLOAT_EQ(f.z, 1.0f);
    }
    EXPECT_EQ(AABBs::RandomEdge(r, AABBs::None), (AABBs::Side{{5, 10}, {5, 10}}));
}
