#pragma once

#include <array>
#include <cstdint>
#include <iterator>

#include "engine/core/Math.h"

namespace Larkspan::Mantle {

// Walks over the integer grid points of a line, a circle or a four-cornered outline, one point
// per step, so a caller can stop early and nothing is allocated for the points. Each walk is a
// small value; iterating one (range-for) walks a copy, so a prepared walk can be walked again.
//   for (engine::Vector2Int p : Raster::Line(a, b)) plot(p);
struct Raster {
    using Point = engine::Vector2Int;

    // A range-for over a copy of a walk.
    template <class Walk>
    class Iterator {
    public:
        using value_type = Point;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        explicit Iterator(const Walk& walk) : m_Walk(walk) { m_Done = !m_Walk.MoveNext(); }
        Point operator*() const { return m_Walk.Current(); }
        Iterator& operator++() {
            m_Done = !m_Walk.MoveNext();
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return m_Done; }

    private:
        Walk m_Walk{};
        bool m_Done = true;
    };

    // Bresenham's walk made 4-connected: every step moves one axis, except on an exact diagonal.
    struct LineDrawer {
        // Costs of a straight and of a diagonal step.
        static constexpr float D = 1.0f;
        static constexpr float D2 = 1.4142135f;

        std::int32_t x = 0, y = 0;
        std::int32_t sx = 0, sy = 0;
        // Twice the absolute differences; negative until the start point has been handed out.
        std::int32_t dx = 0, dy = 0;
        std::int32_t xinc = 0, yinc = 0;
        std::int32_t i = 0;
        std::int32_t error = 0;
        // The tie-break that makes a line and its reverse visit the same points.
        std::int32_t side = 0;
        // Minimum inclusive, maximum exclusive; xmin == xmax means no bounds.
        std::int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;

        static LineDrawer WithBounds(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax);

        LineDrawer& Prepare(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by);
        LineDrawer& Prepare(Point a, Point b) { return Prepare(a.x, a.y, b.x, b.y); }
        // Coordinates truncated toward zero.
        LineDrawer& Prepare(engine::Vector2 a, engine::Vector2 b);
        LineDrawer& Prepare(engine::Vector2 start, engine::Vector2 direction, float distance);

        bool MoveNext();
        Point Current() const { return {x, y}; }
        void Reset();
        Point Start() const { return {sx, sy}; }
        // Points handed out so far.
        std::int32_t Count() const;
        bool HasBounds() const { return xmin != xmax; }

        float EuclideanDistance() const;
        float ManhattanDistance() const;
        float DiagonalDistance() const;
        float ChebychevDistance() const;

        Iterator<LineDrawer> begin() const { return Iterator<LineDrawer>(*this); }
        std::default_sentinel_t end() const { return {}; }
    };

    // The midpoint circle, one octant at a time; every point of the ring comes exactly once.
    struct CircleDrawer {
        static constexpr std::array<std::int32_t, 8> X_X{1, 0, 0, -1, -1, 0, 0, 1};
        static constexpr std::array<std::int32_t, 8> X_Y{0, 1, -1, 0, 0, -1, 1, 0};
        static constexpr std::array<std::int32_t, 8> Y_X{0, 1, 1, 0, 0, -1, -1, 0};
        static constexpr std::array<std::int32_t, 8> Y_Y{1, 0, 0, 1, -1, 0, 0, -1};
        static constexpr std::int32_t ERROR_X = 1;
        static constexpr std::int32_t ERROR_Y = 3;
        // Rounds the radius so that 0.7 still draws a ring and 0.6 does not.
        static constexpr float RADIUS_BIAS = 0.35f;

        // Within the current octant, before its transform.
        std::int32_t x = 0, y = 0;
        std::int32_t cx = 0, cy = 0;
        std::int32_t r = 0;
        std::int32_t ex = 0, ey = 0;
        std::int32_t error = 0;
        std::int32_t oct = 0;
        std::int32_t count = 0;

        CircleDrawer& Prepare(std::int32_t centerX, std::int32_t centerY, float radius);
        CircleDrawer& Prepare(Point center, float radius) { return Prepare(center.x, center.y, radius); }
        // The centre taken down to the next lower integers.
        CircleDrawer& Prepare(engine::Vector2 center, float radius);
        // Radius: the root of the squared grid distance.
        CircleDrawer& Prepare(Point center, Point point);
        // Radius: the float distance; the centre truncated toward zero.
        CircleDrawer& Prepare(engine::Vector2 center, engine::Vector2 point);

        bool MoveNext();
        Point Current() const;
        void Reset();
        Point Center() const { return {cx, cy}; }
        std::int32_t Count() const { return count; }

        Iterator<CircleDrawer> begin() const { return Iterator<CircleDrawer>(*this); }
        std::default_sentinel_t end() const { return {}; }

    private:
        void RestartOctant();
    };

    // The four edges p0→p1, p1→p2, p2→p3, p3→p0 in turn; each corner comes twice.
    struct QuadDrawer {
        std::array<LineDrawer, 4> edges{};
        std::int32_t edge = 0;

        bool MoveNext();
        Point Current() const { return edges[static_cast<std::size_t>(edge < 4 ? edge : 3)].Current(); }

        Iterator<QuadDrawer> begin() const { return Iterator<QuadDrawer>(*this); }
        std::default_sentinel_t end() const { return {}; }
    };

    static LineDrawer Line(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by);
    static LineDrawer Line(Point a, Point b) { return Line(a.x, a.y, b.x, b.y); }
    static LineDrawer Line(engine::Vector2 start, engine::Vector2 direction, float distance);
    static CircleDrawer Circle(Point center, float radius);
    static CircleDrawer Circle(engine::Vector2 center, float radius);
    static CircleDrawer Circle(Point center, Point point);
    static CircleDrawer Circle(engine::Vector2 center, engine::Vector2 point);
    static QuadDrawer Quad(engine::Vector2 p0, engine::Vector2 p1, engine::Vector2 p2, engine::Vector2 p3);
};

}  // namespace Larkspan::Mantle
