/*
 * Compares the grid points of lines, circles and quads with lists written out by hand, in the
 * order they are visited. A walk can be used in two ways: stepped with MoveNext, which changes its
 * Count and Current, or iterated through Points, which leaves the caller's walk alone. Several
 * tests mix the two to show that Reset starts a walk again and that an exhausted one yields
 * nothing more.
 */
#include "mantle/Static/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace Larkspan::Mantle {
namespace {

using P = engine::Vector2Int;

template <class Walk>
std::vector<P> Points(const Walk& walk) {
    std::vector<P> out;
    for (P p : walk) out.push_back(p);
    return out;
}

std::vector<P> Reversed(std::vector<P> v) {
    std::reverse(v.begin(), v.end());
    return v;
}

TEST(Raster, LinesVisitTheirGridPoints) {
    struct Case {
        P a, b;
        std::vector<P> expected;
    };
    // A step changes one axis at a time, so (0,0) to (3,1) takes 3 + 1 steps and visits five
    // points. An exact diagonal is different: it moves on both axes at once and (0,0) to (2,2)
    // visits three. A line of no length visits nothing, not even its start.
    const std::vector<Case> cases{
        {{0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}}},
        {{0, 0}, {2, 2}, {{0, 0}, {1, 1}, {2, 2}}},
        {{0, 0}, {0, 0}, {}},
        {{0, 0}, {0, 2}, {{0, 0}, {0, 1}, {0, 2}}},
        {{1, 1}, {-1, 1}, {{1, 1}, {0, 1}, {-1, 1}}},
        {{2, 0}, {0, -2}, {{2, 0}, {1, -1}, {0, -2}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Points(Raster::Line(c.a, c.b)), c.expected) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
    }
}

TEST(Raster, ALineAndItsReverseVisitTheSamePoints) {
    // No pair here is an exact diagonal, because diagonal steps would break both the point count
    // and the single-step check below. The tie halfway along (0,0) to (3,1) passes through (2,0)
    // from either end.
    const std::vector<std::pair<P, P>> cases{{{0, 0}, {3, 1}}, {{0, 0}, {5, -3}}, {{-2, 4}, {3, 1}}, {{0, 0}, {1, 4}}};
    for (const auto& [a, b] : cases) {
        const std::vector<P> forward = Points(Raster::Line(a, b));
        const std::size_t diffs = static_cast<std::size_t>(std::abs(b.x - a.x) + std::abs(b.y - a.y));
        EXPECT_EQ(forward.size(), diffs + 1);
        EXPECT_EQ(Points(Raster::Line(b, a)), Reversed(forward));
        for (std::size_t k = 1; k < forward.size(); ++k) {
            EXPECT_EQ(std::abs(forward[k].x - forward[k - 1].x) + std::abs(forward[k].y - forward[k - 1].y), 1);
        }
    }
}

TEST(Raster, ABoundedLineStopsAtItsLastPointInside) {
    // The corners are given high to low and are sorted into xmin and xmax. The upper bound is
    // exclusive, so the walk towards x = 5 ends at x = 2.
    Raster::LineDrawer walk = Raster::LineDrawer::WithBounds(3, 3, 0, 0);
    EXPECT_EQ(walk.xmin, 0);
    EXPECT_EQ(walk.xmax, 3);
    walk.Prepare(0, 0, 5, 0);
    std::vector<P> seen;
    while (walk.MoveNext()) seen.push_back(walk.Current());
    EXPECT_EQ(seen, (std::vector<P>{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(walk.Current(), (P{2, 0}));
    EXPECT_FALSE(walk.MoveNext());
    EXPECT_EQ(walk.Current(), (P{2, 0}));

    // A line that starts outside ends at once, although this one would cross the bounds later.
    walk.Prepare(5, 5, 0, 0);
    EXPECT_FALSE(walk.MoveNext());
    EXPECT_EQ(walk.Count(), 0);
}

TEST(Raster, ResetWalksTheWholeLineAgain) {
    Raster::LineDrawer walk = Raster::Line(0, 0, 3, 1);
    ASSERT_TRUE(walk.MoveNext());
    ASSERT_TRUE(walk.MoveNext());
    ASSERT_TRUE(walk.MoveNext());
    EXPECT_EQ(walk.Count(), 3);
    walk.Reset();
    EXPECT_EQ(walk.Count(), 0);
    std::vector<P> again;
    while (walk.MoveNext()) again.push_back(walk.Current());
    EXPECT_EQ(again, Points(Raster::Line(0, 0, 3, 1)));
    EXPECT_EQ(walk.Count(), 5);
    // Walking by iteration leaves the prepared walk as it was.
    EXPECT_EQ(Points(walk), std::vector<P>{});
}

TEST(Raster, DistancesFromTheStart) {
    Raster::LineDrawer walk = Raster::Line(0, 0, 3, 4);
    // The distances are measured to the current point, so the walk is run to its end first.
    while (walk.MoveNext()) {
    }
    EXPECT_EQ(walk.Current(), (P{3, 4}));
    EXPECT_FLOAT_EQ(walk.EuclideanDistance(), 5.0f);
    EXPECT_FLOAT_EQ(walk.ManhattanDistance(), 7.0f);
    // The smaller difference, 3, is covered diagonally and the remaining 1 straight.
    EXPECT_FLOAT_EQ(walk.DiagonalDistance(), 3 * 1.4142135f + 1);
    EXPECT_FLOAT_EQ(walk.ChebychevDistance(), 4.0f);
}

TEST(Raster, ALineFromADirectionTruncatesItsEnd) {
    // The end is at x = 0.5 + 2.9 = 3.4 and truncates to 3; the start truncates to (0,0).
    EXPECT_EQ(Points(Raster::Line({0.5f, 0.5f}, {1, 0}, 2.9f)), (std::vector<P>{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

TEST(Raster, CirclesVisitEachRingPointOnce) {
    EXPECT_EQ(Points(Raster::Circle(P{0, 0}, 1.0f)),
              (std::vector<P>{{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}}));
    EXPECT_EQ(Points(Raster::Circle(P{0, 0}, 2.0f)),
              (std::vector<P>{{2, 1}, {1, 1}, {0, 2}, {1, 2}, {-1, 2}, {-1, 1}, {-2, 0}, {-2, 1}, {-2, -1}, {-1, -1},
                              {0, -2}, {-1, -2}, {1, -2}, {1, -1}, {2, 0}, {2, -1}}));
}

TEST(Raster, CircleRadiiRoundWithTheirBias) {
    struct Case {
        float radius;
        std::size_t points;
    };
    // In these rows the ring has eight points per unit of rounded radius, so 2.7 counts as 3 and
    // gives 24. The sign of a radius is ignored.
    for (const Case& c : std::vector<Case>{{0.6f, 0}, {0.7f, 8}, {-1.0f, 8}, {2.7f, 24}, {3.0f, 24}}) {
        const std::vector<P> points = Points(Raster::Circle(P{0, 0}, c.radius));
        EXPECT_EQ(points.size(), c.points) << c.radius;
        std::set<std::pair<int, int>> unique;
        for (P p : points) unique.insert({p.x, p.y});
        EXPECT_EQ(unique.size(), points.size()) << c.radius;
    }
    Raster::CircleDrawer walk = Raster::Circle(P{0, 0}, 3.0f);
    while (walk.MoveNext()) {
    }
    EXPECT_EQ(walk.Count(), 24);
    walk.Reset();
    EXPECT_EQ(walk.Count(), 0);
    EXPECT_EQ(Points(walk).size(), 24u);
}

TEST(Raster, CircleOverloadsPlaceTheCentre) {
    // This overload floors the centre, taking -0.5 to -1, while the one with two float points
    // truncates it to 0.
    EXPECT_EQ(Raster::Circle(engine::Vector2{-0.5f, 1.5f}, 1.0f).Center(), (P{-1, 1}));
    const Raster::CircleDrawer byPoint = Raster::Circle(engine::Vector2{-0.5f, 1.5f}, engine::Vector2{1.5f, 1.5f});
    EXPECT_EQ(byPoint.Center(), (P{0, 1}));
    // The radius comes from the untruncated points, which are 2 apart; the truncated ones would be
    // 1 apart.
    EXPECT_EQ(byPoint.r, 2);
    EXPECT_EQ(Raster::Circle(P{1, 1}, P{4, 5}).r, 5);
    const std::vector<P> shifted = Points(Raster::Circle(P{10, -10}, 1.0f));
    EXPECT_EQ(shifted.front(), (P{11, -9}));
    EXPECT_EQ(shifted.back(), (P{11, -10}));
}

TEST(Raster, QuadsWalkTheirFourEdgesInTurn) {
    const std::vector<P> points = Points(Raster::Quad({0, 0}, {2, 0}, {2, 1}, {0, 1}));
    // Each edge is a whole line with both its ends, so every corner appears twice: 3 + 2 + 3 + 2 =
    // 10 points.
    EXPECT_EQ(points, (std::vector<P>{{0, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 1}, {2, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 0}}));
}

}  // namespace
}  // namespace Larkspan::Mantle
